#include "Plonko/Screens/ScreenFactory.h"

#include <map>
#include <utility>

#include "Orvane/IO/Log.h"

namespace Plonko {

namespace {

std::map<unsigned int, ScreenFactory::Maker>& makers()
{
    static std::map<unsigned int, ScreenFactory::Maker> sMakers;
    return sMakers;
}

} // namespace

void ScreenFactory::registerMaker(unsigned int screenId, Maker maker)
{
    if (maker) {
        makers()[screenId] = std::move(maker);
    } else {
        makers().erase(screenId);
    }
}

bool ScreenFactory::hasMaker(unsigned int screenId)
{
    return makers().count(screenId) != 0;
}

PlonkoScreen* ScreenFactory::make(unsigned int screenId, const std::vector<std::string>& args)
{
    auto it = makers().find(screenId);
    if (it == makers().end()) {
        Orvane::Log::errorf("No maker for screen %u", screenId);
        return nullptr;
    }
    PlonkoScreen* screen = it->second(args);
    if (screen == nullptr) Orvane::Log::errorf("The maker of screen %u made no screen", screenId);
    return screen;
}

void ScreenFactory::clear()
{
    makers().clear();
}

} // namespace Plonko
