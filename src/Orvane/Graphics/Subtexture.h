#pragma once

#include <memory>
#include <string>

#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureData.h"

namespace Orvane {

// A rectangle of another texture (an atlas page): shares the page's GL
// texture and never deletes it. The page may be let go under memory pressure
// (GL name kNoGLName) and fetched again by name with reloadParent.
class Subtexture : public Texture {
public:
    Subtexture(const std::string& name, std::shared_ptr<Texture> parent, const TextureData& data);

    // Pixel access belongs to the page: these throw
    // FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION. (The rectangle form of
    // setData is inherited and refuses the region's format.)
    PixelBuffer getData() override;
    void setData(PixelBuffer buffer) override;
    using Texture::setData;
    bool writeToFile(const std::string& path) override;

    void initWithTextureData(const TextureData& data);
    // Fetches the page again through the texture cache and takes its GL name.
    void reloadParent();
    // Lets go of the page; the GL name becomes kNoGLName.
    void releaseParent();

    const std::shared_ptr<Texture>& getParent() const { return mParent; }
    const std::string& getParentName() const { return mParentName; }

private:
    std::shared_ptr<Texture> mParent;
    std::string mParentName;
};

std::shared_ptr<Texture> createSubtexture(const std::string& name, std::shared_ptr<Texture> parent,
                                          const TextureData& data);

} // namespace Orvane
