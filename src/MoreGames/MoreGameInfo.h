#pragma once

#include <memory>
#include <string>

#include "Orvane/Graphics/ImageFile.h"

// A decoded picture shared between a game's record and the carousel's layers;
// null shows nothing.
using MoreGameImage = std::shared_ptr<const Orvane::ImageFile::Image>;

// One promoted game of the more-games screen, as shown.
struct MoreGameInfo {
    std::string language;
    MoreGameImage coverImage;
    std::string coverImagePath;
    std::string coverTitle;
    std::string coverMessage;
    bool flipAllowed = false;
    MoreGameImage flipImage; // already mirrored left to right
    std::string flipImagePath;
    std::string flipMessage;
    std::string cartURL;
    bool coverLoaded = false;
    bool flipLoaded = false;
};
