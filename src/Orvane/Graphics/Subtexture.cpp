/*
 * Makes a region of an atlas page usable as a texture by copying the page's GL name and
 * minification filter into its own fields. Those copies do not follow the page: once it is let go
 * or comes back under another GL name, releaseParent or reloadParent has to update them. The
 * region's pixel size and texture coordinates come from TextureData and survive both calls.
 */
#include "Orvane/Graphics/Subtexture.h"

#include "Orvane/Graphics/TextureExceptions.h"
#include "Orvane/Graphics/TextureManager.h"

namespace Orvane {

Subtexture::Subtexture(const std::string& name, std::shared_ptr<Texture> parent, const TextureData& data)
    : Texture(name), mParent(std::move(parent))
{
    // The argument has been moved from by now, so the name is read through mParent.
    if (mParent) mParentName = mParent->getName();
    initWithTextureData(data);
    if (mParent) {
        mGLName = mParent->getGLName();
        mMinFilter = mParent->getMinFilter();
    }
}

std::shared_ptr<Texture> createSubtexture(const std::string& name, std::shared_ptr<Texture> parent,
                                          const TextureData& data)
{
    return std::make_shared<Subtexture>(name, std::move(parent), data);
}

void Subtexture::initWithTextureData(const TextureData& data)
{
    mContentSize = Vector2(static_cast<float>(data.Width), static_cast<float>(data.Height));
    width_ = static_cast<unsigned>(data.Width);
    height_ = static_cast<unsigned>(data.Height);
    mMaxUV = data.MaxUV;
    mMinUV = data.MinUV;
}

PixelBuffer Subtexture::getData()
{
    throw FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION();
}

void Subtexture::setData(PixelBuffer)
{
    throw FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION();
}

bool Subtexture::writeToFile(const std::string&)
{
    throw FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION();
}

void Subtexture::reloadParent()
{
    mParent = TextureManager::getManager()->getTexture(mParentName, false);
    mGLName = mParent ? mParent->getGLName() : kNoGLName;
    mMinFilter = mParent ? mParent->getMinFilter() : 0;
}

void Subtexture::releaseParent()
{
    // mParentName stays set: reloadParent needs it to find the page.
    mParent.reset();
    mGLName = kNoGLName;
}

} // namespace Orvane
