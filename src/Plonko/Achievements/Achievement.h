#pragma once

#include <cstdint>
#include <string>

namespace Orvane {

// One achievement as the achievements screen shows it. Plain value.
class Achievement {
public:
    std::string DisplayName;          // the text of its ID
    std::string PreEarnedDescription; // text key; empty when none
    std::string EarnedDescription;    // text key; empty when none
    std::string ImagePath;            // the manager's image folder + the image file
    float PercentComplete = 0.0f;     // 0 to 100
    std::int32_t Points = 0;
    bool Hidden = false;
};

} // namespace Orvane
