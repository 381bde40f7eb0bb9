/*
 * Keeps one map from names to textures and fills it on demand: getTexture loads a file on a miss,
 * while loadTextureAtlas loads an atlas's pages through getTexture and then adds its regions as
 * subtextures of them. Regions and whole textures share the map, so several methods use a
 * dynamic_cast to Subtexture to tell them apart. A memory warning takes the pages from idle
 * regions and drops idle textures; getTexture later gives such a region its page back. The map has
 * no lock, so clearTexture passes calls from other threads on to the main one.
 */
#include "Orvane/Graphics/TextureManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/Subtexture.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureData.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

// Pixel sizes of a region: negative, huge or non-finite values count as 0
// rather than overflow the conversion.
std::int32_t pixelSize(float value)
{
    // The negated test also catches NaN, which fails every comparison. As a float the limit rounds
    // up to 2147483648, one more than an int32 holds, hence >= and not >. A width of 12.9 gives
    // 12.
    if (!(value >= 0.0f) || value >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

} // namespace

TextureManager* TextureManager::inst_ = nullptr;

TextureManager* TextureManager::getManager()
{
    // The first call must come from the main thread, because the constructor records its caller's
    // thread as the one clearTexture compares with.
    if (inst_ == nullptr) inst_ = new TextureManager();
    return inst_;
}

TextureManager::TextureManager() : mMainThread(std::this_thread::get_id()) {}

std::shared_ptr<Texture> TextureManager::getTexture(const std::string& name, bool generateMipmap)
{
    auto it = textures.find(name);
    // An entry holding a null pointer counts as a miss and is replaced by the loaded texture.
    if (it == textures.end() || !it->second) {
        std::shared_ptr<Texture> loaded = createTexture2D(name); // throws: nothing cached
        // A texture that cannot have the mipmaps asked for is refused like a bad file.
        if (generateMipmap) loaded->generateMipmap();
        textures.insert_or_assign(name, loaded);
        return loaded;
    }
    std::shared_ptr<Texture> result = it->second;
    if (auto* sub = dynamic_cast<Subtexture*>(result.get())) {
        // A region outlives its page in the cache: memoryWarning may have taken the parent away,
        // so it is fetched again before the caller can draw with it.
        if (!sub->getParent()) sub->reloadParent();
    }
    if (generateMipmap) result->generateMipmap();
    return result;
}

std::shared_ptr<Texture> TextureManager::findTexture(const std::string& name) const
{
    const auto it = textures.find(name);
    return it != textures.end() ? it->second : nullptr;
}

void TextureManager::addTexture(const std::string& name, std::shared_ptr<Texture> texture)
{
    textures.insert_or_assign(name, std::move(texture));
}

void TextureManager::clearTexture(const std::string& name)
{
    if (std::this_thread::get_id() != mMainThread) {
        // The cache has no lock, and a texture must die where its GL context lives.
        if (mPostToMainThread) {
            // The name is captured by value because the caller's string may be gone when the queue
            // runs this. On the main thread the call passes the thread check and erases the entry.
            mPostToMainThread([name] { TextureManager::getManager()->clearTexture(name); });
        } else {
            Log::errorf("TextureManager: cannot clear %s from another thread: no main-thread queue",
                         name.c_str());
        }
        return;
    }
    textures.erase(name);
}

void TextureManager::reloadTextureFromDisk(const std::string& name)
{
    const auto it = textures.find(name);
    if (it != textures.end() && it->second) {
        if (auto* sub = dynamic_cast<Subtexture*>(it->second.get())) {
            sub->reloadParent();
            return;
        }
    }
    // Loaded before the entry is touched, so a failure leaves no empty entry.
    std::shared_ptr<Texture> fresh = createTexture2D(name);
    // Only the cache entry changes; whoever still holds the old texture keeps using it until they
    // ask again.
    textures.insert_or_assign(name, std::move(fresh));
}

void TextureManager::loadTextureAtlas(const std::string& filename)
{
    const std::string path = PlatformManager::getInstancePtr()->getPlatformSpecificFilename(filename);
    const XMLDocument doc(path);
    if (!doc.isLoaded()) {
        Log::errorf("cannot load XML file: %s", filename.c_str());
        return;
    }
    xmlNode* root = doc.rootNamed("TextureAtlas");
    if (root == nullptr) {
        Log::errorf("XML file is not a Texture Atlas: %s", filename.c_str());
        return;
    }

    Vector2 infoSize(1.0f, 1.0f);
    // Only the first info element counts, and without one the size stays 1 by 1, so region
    // coordinates pass through undivided.
    for (xmlNode* n = root->children; n != nullptr; n = n->next) {
        if (!XMLDocument::isElement(n, "info")) continue;
        infoSize = Vector2(XML::parseFloat(n, "width"), XML::parseFloat(n, "height"));
        // Coordinates are divided by these: a missing or non-positive size
        // keeps the coordinates of that axis as they are.
        if (!(infoSize.X > 0.0f) || !(infoSize.Y > 0.0f)) {
            Log::warningf("atlas %s: info size is not positive, using 1", filename.c_str());
            if (!(infoSize.X > 0.0f)) infoSize.X = 1.0f;
            if (!(infoSize.Y > 0.0f)) infoSize.Y = 1.0f;
        }
        break;
    }

    // Regions name their page by its position in this list, counted from 0 in document order
    // across all pages elements. A page that fails to load throws out of here before any region
    // has been cached. The list also keeps the pages alive while regions are built.
    std::vector<std::shared_ptr<Texture>> pages;
    for (xmlNode* n = root->children; n != nullptr; n = n->next) {
        if (!XMLDocument::isElement(n, "pages")) continue;
        for (xmlNode* p = n->children; p != nullptr; p = p->next) {
            if (XMLDocument::isElement(p, "page")) pages.push_back(getTexture(XML::parseString(p, "file"), false));
        }
    }

    // Declared outside the loop, so a Textures element without the attribute goes on using the
    // prefix of the one before it.
    std::string prefix;
    for (xmlNode* n = root->children; n != nullptr; n = n->next) {
        if (!XMLDocument::isElement(n, "Textures")) continue;
        if (XML::attrExists(n, "textureBasePath")) prefix = XML::parseString(n, "textureBasePath");
        for (xmlNode* t = n->children; t != nullptr; t = t->next) {
            if (XMLDocument::isElement(t, "Texture")) _createAndInsertSubtexture(t, prefix, pages, infoSize);
        }
    }
}

void TextureManager::_createAndInsertSubtexture(_xmlNode* node, const std::string& basePath,
                                                const std::vector<std::shared_ptr<Texture>>& pages,
                                                const Vector2& infoSize)
{
    const std::string name = basePath + XML::parseString(node, "filename");
    // Loading the same atlas twice therefore leaves the existing regions, and pointers to them,
    // untouched.
    if (textures.count(name) != 0) return; // the first declaration wins

    const int page = XML::parseInt(node, "page");
    if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) {
        Log::errorf("atlas region %s is on page %d, which was not loaded", name.c_str(), page);
        return;
    }
    const float x = XML::parseFloat(node, "x");
    const float y = XML::parseFloat(node, "y");
    const float width = XML::parseFloat(node, "width");
    const float height = XML::parseFloat(node, "height");

    TextureData data;
    data.Width = pixelSize(width);
    data.Height = pixelSize(height);
    // With an info size of 1024 by 512, a region at 256,128 measuring 128 by 64 gets MinUV
    // 0.25,0.25 and MaxUV 0.375,0.375.
    data.MaxUV = Vector2((x + width) / infoSize.X, (y + height) / infoSize.Y);
    data.MinUV = Vector2(x / infoSize.X, y / infoSize.Y);
    textures.emplace(name, createSubtexture(name, pages[static_cast<std::size_t>(page)], data));
}

void TextureManager::memoryWarning()
{
    if (ignoreMemoryWarning) {
        Log::info("TextureManager received memory warning, but ignoreMemoryWarning was set!");
        return;
    }
    Log::infof("Memory Warning cache count: %ld", static_cast<long>(textures.size()));
    // Must run before the removal: a page still referenced by its idle regions would have a use
    // count above 1 and stay loaded.
    _clearSubtextureParents();
    _removeUnusedTextures();
    Log::infof("Cache count after warning: %ld", static_cast<long>(textures.size()));
}

void TextureManager::_clearSubtextureParents()
{
    for (auto& entry : textures) {
        // A count of 1 means the cache is the sole owner. Regions in use elsewhere keep their
        // parent, and null entries count 0 and are skipped.
        if (entry.second.use_count() != 1) continue;
        if (auto* sub = dynamic_cast<Subtexture*>(entry.second.get())) sub->releaseParent();
    }
}

void TextureManager::_removeUnusedTextures()
{
    // Keys are gathered first and erased afterwards, since erasing the current entry would
    // invalidate the iterator of the running loop.
    std::vector<std::string> unused;
    for (const auto& entry : textures) {
        const long count = entry.second.use_count();
        Log::infof("%s use count: %ld", entry.first.c_str(), count);
        // Regions stay even when idle, because their rectangle came from the atlas file and
        // getTexture could not load them by name.
        if (count == 1 && dynamic_cast<Subtexture*>(entry.second.get()) == nullptr) {
            Log::infof("Unloading %s", entry.second->getName().c_str());
            unused.push_back(entry.first);
        }
    }
    for (const std::string& key : unused) textures.erase(key);
}

} // namespace Orvane
