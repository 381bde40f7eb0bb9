#pragma once

#include <string>

#include "Orvane/Messaging/Message.h"
#include "Plonko/PlonkoMessageID.h"

namespace Plonko {

// Shows a page, a file under the content base path, in a simple web view.
class Message_ShowSimpleWebView : public Orvane::Message {
public:
    explicit Message_ShowSimpleWebView(const std::string& pageName)
        : Orvane::Message(Orvane::MC_PLATFORM, QuivoConstant::MID_SHOW_SIMPLE_WEB_VIEW), mPageName(pageName)
    {
    }

    std::string mPageName;
};

} // namespace Plonko
