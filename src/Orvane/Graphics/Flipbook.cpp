/*
 * Reads a frame list from XML, turns each tile number into a texture rectangle, and plays the
 * frames in a loop by counting down the time left on the current one. The constructor works on
 * local variables and fills the members only after all checks have passed, so each early return
 * leaves no frames. That empty list is what update tests before it touches a frame.
 */
#include "Orvane/Graphics/Flipbook.h"

#include <cstdio>
#include <cstring>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/Math/Vector2.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

const float kDefaultDuration = 0.1f; // seconds

} // namespace

Flipbook::Flipbook(const std::string& fileName)
{
    const XMLDocument doc(fileName);
    if (!doc.isLoaded()) {
        Log::errorf("cannot load XML file: %s", fileName.c_str());
        return;
    }
    xmlNode* root = doc.rootNamed("Flipbook");
    if (root == nullptr) {
        Log::errorf("XML file is not a Flipbook: %s", fileName.c_str());
        return;
    }

    const float defaultDuration =
        XML::attrExists(root, "defaultDuration") ? XML::parseFloat(root, "defaultDuration") : kDefaultDuration;
    const Vector2 tiling = XML::parseVector2(root, "tiling");
    // Whole tiles only; the guard also keeps NaN and huge values out of the int.
    if (!(tiling.X >= 1.0f) || !(tiling.Y >= 1.0f) || tiling.X > 65536.0f || tiling.Y > 65536.0f) {
        Log::errorf("Flipbook needs at least one column and one row: %s", fileName.c_str());
        return;
    }
    const int columns = static_cast<int>(tiling.X);
    const int rows = static_cast<int>(tiling.Y);
    const float tileW = 1.0f / static_cast<float>(columns);
    const float tileH = 1.0f / static_cast<float>(rows);

    std::vector<FlipbookFrame> frames;
    bool anyTime = false;
    for (xmlNode* n = root->children; n != nullptr; n = n->next) {
        if (!XMLDocument::isElement(n, "Frame")) continue;
        // Tiles are numbered from 0, row by row. With a tiling of 4 by 2, img 6 is column 2, row
        // 1, and its rectangle starts at (0.5, 0.5) with size 0.25 by 0.5.
        const int img = XML::parseInt(n, "img");
        const int column = img % columns;
        const int row = img / columns;
        FlipbookFrame frame;
        frame.uvs = Rect(static_cast<float>(column) * tileW, static_cast<float>(row) * tileH, tileW, tileH);
        frame.duration = XML::attrExists(n, "duration") ? XML::parseFloat(n, "duration") : defaultDuration;
        // A negative time would give back time to the other frames and could
        // keep update from ever finishing.
        if (!(frame.duration > 0.0f)) frame.duration = 0.0f;
        anyTime = anyTime || frame.duration > 0.0f;
        frames.push_back(frame);
    }
    // At least one frame must take time: if all durations were 0, the loop in update would never
    // use up elapsed.
    if (frames.empty() || !anyTime) {
        Log::errorf("Flipbook has no frame with a positive duration: %s", fileName.c_str());
        return;
    }

    mTexture = TextureManager::getManager()->getTexture(XML::parseString(root, "texture"), false);
    mFrames.swap(frames);
    mCurrentFrame = 0;
    mFrameTimeLeft = mFrames[0].duration;
}

void Flipbook::update(float elapsed)
{
    if (mFrames.empty()) return;
    // With durations 0.1 and 0.2, an update of 0.25 from the start leaves 0.15 for frame 1, which
    // then has 0.05 left. The comparison is strict, so a frame whose time is used up exactly stays
    // current until the next update with a positive time. Frames of duration 0 are passed over
    // here, since elapsed is still above 0 on reaching them.
    while (elapsed > mFrameTimeLeft) {
        elapsed -= mFrameTimeLeft;
        ++mCurrentFrame;
        if (mCurrentFrame >= static_cast<int>(mFrames.size())) mCurrentFrame = 0;
        mFrameTimeLeft = mFrames[static_cast<std::size_t>(mCurrentFrame)].duration;
    }
    mFrameTimeLeft -= elapsed;
}

} // namespace Orvane
