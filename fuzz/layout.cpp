// Widget layouts: the texture list and the widgets built from them.
#include <vector>

#include "FuzzSupport.h"
#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    if (!FuzzSupport::ensureGL()) return 0;
    const std::string path = FuzzSupport::writeInput(data, size, "in.xml");
    std::vector<std::string> names;
    // This call stands outside the try, so an exception from it would leave the target and end the
    // run as a crash, whereas loadWidgetsXML below may refuse the same file by throwing.
    Orvane::WidgetHelper::getTextureNames(path, names);
    Orvane::WidgetManager manager(nullptr, Orvane::Vector2(320.0f, 480.0f));
    try {
        Orvane::WidgetHelper::loadWidgetsXML(path, &manager);
    } catch (const std::exception&) {
    }
    return 0;
}
