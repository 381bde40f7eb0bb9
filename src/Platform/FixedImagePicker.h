#pragma once

#include <memory>
#include <string>

#include "Platform/ImagePicker.h"

namespace Platform {

class MainThreadQueue;

// The image picker of a launch that names its picture ahead (the launch
// switch or PLONKO3_PICK_IMAGE): a file, or the newest .png/.jpg/.jpeg of a
// folder. The answer goes through the main-thread queue, as a chooser's
// would; with no picture there it is Unavailable, with the reason.
class FixedImagePicker : public ImagePicker {
public:
    FixedImagePicker(std::string folderOrFile, MainThreadQueue& queue);

    // The launch switch's value, else $PLONKO3_PICK_IMAGE; empty: neither is given.
    static std::string sourceFromLaunch(const std::string& option);

    void pick(Done done) override;

    // The picture a pick offers now; empty with the reason when there is none.
    std::string findPicture(std::string& reason) const;

private:
    std::string mFrom;
    MainThreadQueue& mQueue;
    // Shared with the queued answer, which may run after the picker is gone.
    std::shared_ptr<bool> mOpen = std::make_shared<bool>(false);
};

} // namespace Platform
