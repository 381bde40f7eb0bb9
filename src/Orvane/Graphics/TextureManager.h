#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/noncopyable.hpp>

#include "Orvane/Graphics/Texture.h"
#include "Orvane/Math/Vector2.h"

struct _xmlNode;

namespace Orvane {

// The one cache of textures, by name: images and PVR files loaded on first
// request, and the regions of texture atlases as subtextures. Under memory
// pressure it lets go of whatever only the cache holds. Touched on the main
// thread only (the thread that first asked for the manager); a removal asked
// for on another thread is posted to the main thread.
class TextureManager : private boost::noncopyable {
public:
    // Hands a function to the main thread's work queue.
    using MainThreadPoster = std::function<void(std::function<void()>)>;

    static TextureManager* getManager();

    // Loads on a miss; throws what loading a Texture2D throws, caching nothing.
    std::shared_ptr<Texture> getTexture(const std::string& name, bool generateMipmap);
    // The texture cached under name, without loading one; null on a miss.
    std::shared_ptr<Texture> findTexture(const std::string& name) const;
    // Caches a texture made elsewhere (from a picture decoded off the main
    // thread) under name, in place of any cached there.
    void addTexture(const std::string& name, std::shared_ptr<Texture> texture);
    // From another thread the removal is posted to the main thread.
    void clearTexture(const std::string& name);
    // The next getTexture gets a freshly loaded copy of the file (a region
    // fetches its page again). On a failed load the cache keeps what it had.
    void reloadTextureFromDisk(const std::string& name);
    // Reads an atlas file and caches its regions; prints a line and caches
    // nothing when the file cannot be read or is not an atlas.
    void loadTextureAtlas(const std::string& filename);
    // Unloads what only the cache holds, keeping the regions' records.
    void memoryWarning();

    // Set once at start-up, before any other thread may call clearTexture.
    void setMainThreadPoster(MainThreadPoster poster) { mPostToMainThread = std::move(poster); }

    // While set, memoryWarning only prints a line (the splash sets it while it loads).
    bool ignoreMemoryWarning = false;

private:
    TextureManager();

    void _createAndInsertSubtexture(_xmlNode* node, const std::string& basePath,
                                    const std::vector<std::shared_ptr<Texture>>& pages, const Vector2& infoSize);
    void _clearSubtextureParents();
    void _removeUnusedTextures();

    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::thread::id mMainThread;
    MainThreadPoster mPostToMainThread;

    static TextureManager* inst_;
};

} // namespace Orvane
