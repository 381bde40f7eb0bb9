/*
 * Finds the texture for a car skin, decoding pictures from the user store in the background.
 * texture() answers from content or the cache, or else queues a Request and returns the loading
 * picture. _decodeNext() hands one request to a worker; the result it returns comes back through
 * the poster, makes and caches the texture, calls arrived and starts the next request.
 */
#include "Plonko/Screens/SkinTextures.h"

#include <atomic>

#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/Log.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/GameSettings.h"
#include "Plonko/SafePath.h"
#include "Plonko/Screens/GarageStage.h"
#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

const char* const SkinTextures::kLoadingPicture = "Content/Textures/Cars/test.jpg";

SkinTextures::SkinTextures()
    : SkinTextures([](std::function<void()> work) { Platform::MainThreadQueue::getShared().post(std::move(work)); })
{
}

SkinTextures::SkinTextures(Platform::WorkerJobs::Poster poster) : mJobs(std::move(poster)) {}

std::shared_ptr<Orvane::Texture> SkinTextures::texture(const MaterialInfo& skin, Arrived arrived)
{
    // Our own content, or the classic paint for a name that is no plain file name.
    if (skin.mBuiltIn || !SafePath::isPlainFileName(skin.mFilename)) return GarageStage::skinTexture(skin);
    // This path is also the cache key: the finished texture is stored under it further down, which
    // is how a later call finds it.
    const std::string path = GameSettings::UserStoreBasePath + "/Materials/" + skin.mFilename;
    if (std::shared_ptr<Orvane::Texture> cached = Orvane::TextureManager::getManager()->findTexture(path)) return cached;
    mWaiting.push_back({path, std::move(arrived)});
    _decodeNext();
    return PlonkoScreen::loadTexture(kLoadingPicture);
}

void SkinTextures::_decodeNext()
{
    // One job at a time keeps the order of asking; a request that finds a job running waits until
    // that job's result calls this again.
    if (mJobs.running() > 0 || mWaiting.empty()) return;
    Request request = std::move(mWaiting.front());
    mWaiting.pop_front();
    // The GL driver's limit is asked for here: the worker touches no GL.
    const unsigned maxSide = Orvane::Texture::maxTextureSide();
    mJobs.start([this, maxSide, request = std::move(request)](const std::atomic<bool>& stop) {
        // Held by shared_ptr so that the worker and the result use the same pixels.
        auto image = std::make_shared<Orvane::ImageFile::Image>();
        Orvane::ImageFile::Budget budget;
        // Lets a stop end the decoding midway.
        budget.Cancel = &stop;
        const Orvane::ImageFile::Result result =
            Orvane::ImageFile::readReduced(request.path, maxSide, 0, *image, budget);
        return Platform::WorkerJobs::Result([this, request, image, result](bool stopped) {
            if (!stopped) {
                std::shared_ptr<Orvane::Texture> texture;
                if (result == Orvane::ImageFile::RESULT_OK) texture = Orvane::createTexture2D(request.path, *image);
                // A texture object without a GL name counts as a failure too.
                if (texture != nullptr && texture->getGLName() != Orvane::Texture::kNoGLName) {
                    Orvane::TextureManager::getManager()->addTexture(request.path, texture);
                } else {
                    Orvane::Log::warningf("the skin %s cannot be shown: %s; the classic paint instead",
                                          request.path.c_str(),
                                          result == Orvane::ImageFile::RESULT_TOO_LARGE ? "too large" : "unreadable");
                    // Not cached under the request's path, so asking for the skin again tries the
                    // file again.
                    texture = GarageStage::skinTexture(MaterialInfo("car_classic.jpg", true, false));
                }
                request.arrived(texture);
            }
            _decodeNext();
        });
    });
}

} // namespace Plonko
