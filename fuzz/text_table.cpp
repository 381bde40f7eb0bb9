// Text tables (tab-separated, one column per language), as packs bring them.
#include <vector>

#include "FuzzSupport.h"
#include "Orvane/Text/TextManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::quiet();
    const std::vector<Orvane::Language> all;
    Orvane::TextManager::loadScriptFromTSV(FuzzSupport::writeInput(data, size, "in.tsv"), all);
    Orvane::TextManager::getString("TEXT_ID");
    return 0;
}
