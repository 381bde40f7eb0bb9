#pragma once

// The photo imports the game asks for (message 53's import): the file of
// each, in order, as the garage receives them.
#include <string>
#include <vector>

#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Message_ImportMaterialWithImg.h"

namespace shell {

class RecordingImports : public Orvane::MessageReceiver {
public:
    RecordingImports() : MessageReceiver(63) {}
    bool messageRx(const Orvane::Message& m) override
    {
        if (auto* r = dynamic_cast<const Plonko::Message_ImportMaterialWithImg*>(&m)) files.push_back(r->mFilename);
        return false;
    }
    std::vector<std::string> files;
};

}  // namespace shell
