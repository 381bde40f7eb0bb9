/*
 * Receives messages under kCategoryMask and hands each to the view controller, answering false
 * when there is none.
 */
#include "Classes/ViewControllerMessageForwarder.h"

#include "Classes/Plonko3ViewController.h"

ViewControllerMessageForwarder::ViewControllerMessageForwarder(Plonko3ViewController* viewController)
    : MessageReceiver(kCategoryMask), mViewController(viewController)
{
}

bool ViewControllerMessageForwarder::messageRx(const Orvane::Message& msg)
{
    return mViewController != nullptr && mViewController->messageRx(msg);
}
