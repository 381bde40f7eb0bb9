#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/ImagePicker.h"

namespace Platform {

class DesktopHelper;

// The desktop helper's picture chooser (GTK's, PNG and JPEG only) and its
// window to frame a square of the chosen picture. The answer comes on the
// main thread once per pick: the chosen path and square, a cancel, or
// Unavailable with the reason when no helper or display can be had, the
// helper ends before answering or its answer does not parse.
class DesktopImagePicker : public ImagePicker {
public:
    explicit DesktopImagePicker(DesktopHelper& helper);
    ~DesktopImagePicker() override;

    DesktopImagePicker(const DesktopImagePicker&) = delete;
    DesktopImagePicker& operator=(const DesktopImagePicker&) = delete;

    void pick(Done done) override;

    // The helper gives a square's edges in these parts of the picture's width and height.
    static constexpr long kSquareUnits = 1000000;

private:
    void _onLine(const std::vector<std::string>& fields);
    void _picked(const std::vector<std::string>& fields);
    void _answer(Outcome outcome, const std::string& pathOrReason, const Square& square = std::nullopt);

    DesktopHelper& mHelper;
    int mListener = 0;
    Done mDone;
    unsigned long mNumber = 0;
    // Answers posted to the main thread are dropped once the picker is gone.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Platform
