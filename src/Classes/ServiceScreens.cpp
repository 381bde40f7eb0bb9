/*
 * Registers a maker for each of two overlays with the screens' factory, under the overlay's own
 * screen id; both makers ignore their string arguments and return a new screen.
 */
#include "Classes/ServiceScreens.h"

#include "Classes/FacebookCarPostPreviewController.h"
#include "Classes/TextInputViewController.h"
#include "Plonko/Screens/ScreenFactory.h"

void ServiceScreens::registerMakers()
{
    Plonko::ScreenFactory::registerMaker(TextInputViewController::kScreenId,
                                         [](const std::vector<std::string>&) { return new TextInputViewController(); });
    Plonko::ScreenFactory::registerMaker(FacebookCarPostPreviewController::kScreenId, [](const std::vector<std::string>&) {
        return new FacebookCarPostPreviewController();
    });
}
