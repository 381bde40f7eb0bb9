#include "Classes/PhotoImport.h"

#include <algorithm>

#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Platform/ImagePicker.h"
#include "Platform/ImageScaler.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_ImportMaterialWithImg.h"

using Orvane::ImageFile;
using Orvane::Log;
using Platform::ImagePicker;

struct PhotoImport::Job {
    std::string path;
    Decoded decoded = Decoded::Unreadable;
    std::string png;  // the file's bytes
};

PhotoImport::PhotoImport(Environment environment) : mEnv(std::move(environment)) {}

PhotoImport::~PhotoImport()
{
    // Its report may still be queued; it finds no state and does nothing.
    mState.reset();
    if (mWorker.joinable()) mWorker.join();
}

bool PhotoImport::isBusy() const { return mState->phase != Phase::Idle; }

std::string PhotoImport::importedPath() { return Plonko::GameSettings::UserStoreBasePath + "/Materials/imported.png"; }

void PhotoImport::start()
{
    if (isBusy()) return;
    if (mPicker == nullptr) {
        Log::warning("no image picker: no photo can be imported");
        _refuse("PHOTO_IMPORT_UNAVAILABLE_1", "PHOTO_IMPORT_UNAVAILABLE_2");
        return;
    }
    mState->phase = Phase::Picking;
    std::weak_ptr<State> alive = mState;
    mPicker->pick([this, alive](ImagePicker::Outcome outcome, const std::string& pathOrReason) {
        if (alive.expired()) return;
        switch (outcome) {
        case ImagePicker::Outcome::Picked: _picked(pathOrReason); break;
        case ImagePicker::Outcome::Cancelled: mState->phase = Phase::Idle; break;
        case ImagePicker::Outcome::Unavailable:
            mState->phase = Phase::Idle;
            Log::warningf("no picture can be chosen: %s", pathOrReason.c_str());
            _refuse("PHOTO_IMPORT_UNAVAILABLE_1", "PHOTO_IMPORT_UNAVAILABLE_2");
            break;
        }
    });
}

void PhotoImport::_picked(const std::string& path)
{
    Log::infof("imagePickerController: didFinishPickingMediaWithInfo: \n %s", path.c_str());
    mState->phase = Phase::Importing;
    if (mEnv.busy) mEnv.busy(true);
    // The previous worker has reported, so it has ended or is about to.
    if (mWorker.joinable()) mWorker.join();
    auto job = std::make_shared<Job>();
    job->path = path;
    std::weak_ptr<State> alive = mState;
    mWorker = std::thread([this, job, alive, post = mEnv.post]() {
        std::vector<std::uint8_t> rgba;
        job->decoded = decodeForSkin(job->path, rgba);
        // Encoded here too: the main thread only writes the bytes.
        if (job->decoded == Decoded::Ok && !ImageFile::encodePNG(kSkinSide, kSkinSide, rgba.data(), job->png))
            job->png.clear();
        post([this, job, alive]() {
            if (!alive.expired()) _finished(*job);
        });
    });
}

void PhotoImport::_finished(const Job& job)
{
    mState->phase = Phase::Idle;
    if (mEnv.busy) mEnv.busy(false);
    if (job.decoded == Decoded::TooLarge) {
        Log::warningf("the picked picture %s is larger than %u pixels a side", job.path.c_str(), kMaxPictureSide);
        _refuse("PHOTO_IMPORT_TOO_LARGE_1", "PHOTO_IMPORT_TOO_LARGE_2");
        return;
    }
    if (job.decoded != Decoded::Ok) {
        Log::warningf("the picked picture %s cannot be read", job.path.c_str());
        _refuse("PHOTO_IMPORT_UNREADABLE_1", "PHOTO_IMPORT_UNREADABLE_2");
        return;
    }
    const std::string path = importedPath();
    if (job.png.empty() || !Orvane::FileHelper::replaceWholeFile(path, job.png)) {
        Log::errorf("the picked picture could not be stored at %s", path.c_str());
        _refuse("SKIN_IMPORT_FAILED_LINE1", "SKIN_IMPORT_FAILED_LINE2");
        return;
    }
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ImportMaterialWithImg(path));
}

void PhotoImport::_refuse(const std::string& key1, const std::string& key2)
{
    if (mEnv.notice) mEnv.notice(key1, key2);
}

PhotoImport::Decoded PhotoImport::decodeForSkin(const std::string& path, std::vector<std::uint8_t>& rgba)
{
    rgba.clear();
    ImageFile::Image image;
    switch (ImageFile::readReduced(path, kMaxPictureSide, kSkinSide, image)) {
    case ImageFile::RESULT_OK: break;
    case ImageFile::RESULT_TOO_LARGE: return Decoded::TooLarge;
    case ImageFile::RESULT_UNREADABLE: return Decoded::Unreadable;
    }
    int width = static_cast<int>(image.Width);
    int height = static_cast<int>(image.Height);
    // A picture still many times the skin (a PNG, which has no reduced
    // decode) is averaged down by whole blocks first: cairo's best filter
    // costs by the source pixel, and only needs to do the last step.
    const int factor = std::min(width, height) / (2 * kSkinSide);
    if (factor >= 2) {
        int w = 0;
        int h = 0;
        std::vector<std::uint8_t> reduced = Platform::ImageScaler::boxReduce(image.Pixels, width, height, factor, w, h);
        image.Pixels.swap(reduced);
        width = w;
        height = h;
    }
    rgba = Platform::ImageScaler::scale(image.Pixels, width, height, kSkinSide, kSkinSide);
    return rgba.empty() ? Decoded::Unreadable : Decoded::Ok;
}
