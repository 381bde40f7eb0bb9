#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "Platform/WorkerJobs.h"
#include "Plonko/MaterialInfo.h"

namespace Orvane {
class Texture;
}

namespace Plonko {

// The textures of the skins a garage screen shows. A built-in skin's comes
// from our own content at once, and so does a player's that the texture
// cache holds already. Any other player's skin is a picture in the user
// store's Materials, put there by the paint editor, the photo import, a link
// or a pack: it is decoded on a worker while the frames go on (within the
// decoder's caps, stopped when the screen goes), one picture at a time in
// the order asked for, and made into a texture back on the main thread once
// it has come through the main thread's queue; the cache then keeps it for
// every screen. Until then the skin shows the paint editor's blank canvas;
// a picture that cannot be read or is too large gives the classic paint.
// Main thread.
class SkinTextures {
public:
    // Where the skin's own texture goes once it has come.
    using Arrived = std::function<void(const std::shared_ptr<Orvane::Texture>&)>;

    // Results come through the main thread's shared queue, which the main loop drains.
    SkinTextures();
    explicit SkinTextures(Platform::WorkerJobs::Poster poster);

    // The skin's texture for now. When that is the blank canvas, arrived runs
    // later with the skin's own (never from within this call).
    std::shared_ptr<Orvane::Texture> texture(const MaterialInfo& skin, Arrived arrived);
    // The pictures asked for whose textures have not come yet.
    std::size_t waiting() const { return mWaiting.size() + mJobs.running(); }

    // What a skin shows while its picture is decoded.
    static const char* const kLoadingPicture;

private:
    struct Request {
        std::string path;
        Arrived arrived;
    };
    void _decodeNext();

    std::deque<Request> mWaiting;
    // Last: stopped and joined first.
    Platform::WorkerJobs mJobs;
};

} // namespace Plonko
