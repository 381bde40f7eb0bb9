#pragma once

#include "Orvane/Messaging/MessageReceiver.h"

class Plonko3ViewController;

// The platform layer's listener on the message bus: every category, first in
// line (made before any screen), handing each message to the view controller.
class ViewControllerMessageForwarder : public Orvane::MessageReceiver {
public:
    static constexpr int kCategoryMask = 63;

    explicit ViewControllerMessageForwarder(Plonko3ViewController* viewController);
    bool messageRx(const Orvane::Message& msg) override;

private:
    Plonko3ViewController* mViewController;
};
