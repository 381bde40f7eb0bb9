/*
 * Takes one photo at a time through the phases Idle, Picking and Importing. start() opens the
 * picker, whose answer leads to _picked(); this starts a worker job that runs decodeForSkin() and
 * encodes the PNG, and _finished() then writes the file and broadcasts its path on the main
 * thread. A shared Job carries the input and the results between the threads, while the phase
 * changes only outside the worker's function. Failures end in _refuse() with a pair of text keys,
 * and a cancel ends without a notice.
 */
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

// Held by shared_ptr from both the work and its result. The worker fills decoded and png, and
// _finished() reads them only after the work has returned, so no lock is needed.
struct PhotoImport::Job {
    std::string path;
    std::optional<ImageFile::Region> square;
    Decoded decoded = Decoded::Unreadable;
    std::string png;  // the file's bytes
};

// The argument has been moved from by the time mWorker is built, so the poster is taken from mEnv,
// which must stay declared before mWorker.
PhotoImport::PhotoImport(Environment environment) : mEnv(std::move(environment)), mWorker(mEnv.post) {}

PhotoImport::~PhotoImport() = default;

bool PhotoImport::isBusy() const { return mState->phase != Phase::Idle; }

bool PhotoImport::isPicking() const { return mState->phase == Phase::Picking; }

std::string PhotoImport::importedPath() { return Plonko::GameSettings::UserStoreBasePath + "/Materials/imported.png"; }

void PhotoImport::start()
{
    if (isBusy()) return;
    if (mPicker == nullptr) {
        Log::warning("no image picker: no photo can be imported");
        _refuse("PHOTO_IMPORT_UNAVAILABLE_1", "PHOTO_IMPORT_UNAVAILABLE_2");
        return;
    }
    // Set before pick() is called, so that an answer given within that call isn't overwritten by
    // Picking afterwards.
    mState->phase = Phase::Picking;
    if (mEnv.picking) mEnv.picking(true);
    std::weak_ptr<State> alive = mState;
    mPicker->pick([this, alive](ImagePicker::Outcome outcome, const std::string& pathOrReason,
                                const ImagePicker::Square& square) {
        // Must come before any use of a member: mState is owned by the importer alone, so an
        // expired pointer means that this is gone.
        if (alive.expired()) return;
        // Idle first, so a cancelled or refused pick leaves the importer ready for the next press;
        // _picked() moves the phase on to Importing.
        mState->phase = Phase::Idle;
        if (mEnv.picking) mEnv.picking(false);
        switch (outcome) {
        case ImagePicker::Outcome::Picked: _picked(pathOrReason, square); break;
        case ImagePicker::Outcome::Cancelled: break;
        case ImagePicker::Outcome::Unavailable:
            Log::warningf("no picture can be chosen: %s", pathOrReason.c_str());
            _refuse("PHOTO_IMPORT_UNAVAILABLE_1", "PHOTO_IMPORT_UNAVAILABLE_2");
            break;
        }
    });
}

void PhotoImport::_picked(const std::string& path, const std::optional<ImageFile::Region>& square)
{
    Log::infof("imagePickerController: didFinishPickingMediaWithInfo: \n %s", path.c_str());
    mState->phase = Phase::Importing;
    if (mEnv.busy) mEnv.busy(true);
    auto job = std::make_shared<Job>();
    job->path = path;
    job->square = square;
    // On the worker only job and static functions are used; this is captured for the result, which
    // runs on the main thread.
    mWorker.start([this, job](const std::atomic<bool>& cancel) {
        std::vector<std::uint8_t> rgba;
        job->decoded = decodeForSkin(job->path, rgba, &cancel, job->square);
        if (job->decoded == Decoded::Cancelled) Log::infof("the import of %s was stopped", job->path.c_str());
        // Encoded here too: the main thread only writes the bytes.
        if (job->decoded == Decoded::Ok && !ImageFile::encodePNG(kSkinSide, kSkinSide, rgba.data(), job->png))
            job->png.clear();
        return Platform::WorkerJobs::Result([this, job](bool) { _finished(*job); });
    });
}

void PhotoImport::_finished(const Job& job)
{
    // Reset before the outcome is looked at, so that every return below leaves the importer ready
    // and the indicator hidden.
    mState->phase = Phase::Idle;
    if (mEnv.busy) mEnv.busy(false);
    if (job.decoded == Decoded::Cancelled) return;
    if (job.decoded == Decoded::TooLarge) {
        Log::warningf("the picked picture %s is too large: over %u pixels a side, %llu pixels in all, or more "
                      "memory or work to decode than allowed",
                      job.path.c_str(), kMaxPictureSide, static_cast<unsigned long long>(kMaxPicturePixels));
        _refuse("PHOTO_IMPORT_TOO_LARGE_1", "PHOTO_IMPORT_TOO_LARGE_2");
        return;
    }
    if (job.decoded != Decoded::Ok) {
        Log::warningf("the picked picture %s cannot be read", job.path.c_str());
        _refuse("PHOTO_IMPORT_UNREADABLE_1", "PHOTO_IMPORT_UNREADABLE_2");
        return;
    }
    const std::string path = importedPath();
    // An empty png means the encoding failed on the worker; the player gets the same notice as for
    // a failed write.
    if (job.png.empty() || !Orvane::FileHelper::replaceWholeFile(path, job.png)) {
        Log::errorf("the picked picture could not be stored at %s", path.c_str());
        _refuse("SKIN_IMPORT_FAILED_LINE1", "SKIN_IMPORT_FAILED_LINE2");
        return;
    }
    // Sent only once the file is in place, because the message carries the path and not the
    // pixels.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ImportMaterialWithImg(path));
}

void PhotoImport::_refuse(const std::string& key1, const std::string& key2)
{
    if (mEnv.notice) mEnv.notice(key1, key2);
}

PhotoImport::Decoded PhotoImport::decodeForSkin(const std::string& path, std::vector<std::uint8_t>& rgba,
                                                const std::atomic<bool>* cancel,
                                                const std::optional<ImageFile::Region>& square)
{
    // Cleared at the start so that the early returns below leave no old pixels with the caller.
    rgba.clear();
    ImageFile::Budget budget;
    // The limit is 50,331,648 pixels, so a picture of 8192 x 8192 keeps to the side limit but is
    // over this one.
    budget.MaxPixels = kMaxPicturePixels;
    budget.Cancel = cancel;
    ImageFile::Image image;
    // Decoded small already (both sides at least the skin's, where the
    // picture has them), so cropping and scaling stay cheap. A framed square
    // is read alone: the picture's other pixels are never held.
    switch (ImageFile::readReduced(path, kMaxPictureSide, kSkinSide, image, budget,
                                   square ? *square : ImageFile::Region())) {
    case ImageFile::RESULT_OK: break;
    case ImageFile::RESULT_TOO_LARGE: return Decoded::TooLarge;
    case ImageFile::RESULT_UNREADABLE: return Decoded::Unreadable;
    case ImageFile::RESULT_CANCELLED: return Decoded::Cancelled;
    }
    // The centred square: the frame a square picker puts on a picture
    // unless the player moves it. A framed square, square to the rounding
    // of the picture the player framed it on, loses that rounding only.
    const std::size_t side = std::min(image.Width, image.Height);
    // For 341 x 256 pixels, side is 256, left is 85 / 2 = 42 and top is 0, so an odd remainder
    // leaves the extra column on the right.
    if (image.Width != image.Height) {
        const std::size_t left = (image.Width - side) / 2;
        const std::size_t top = (image.Height - side) / 2;
        std::vector<std::uint8_t> square(side * side * 4);
        for (std::size_t y = 0; y < side; ++y) {
            // Rows are still image.Width pixels apart in the source, at 4 bytes a pixel: in that
            // example row 1 starts at pixel 341 + 42 = 383, byte 1532.
            const std::uint8_t* from = image.Pixels.data() + ((top + y) * image.Width + left) * 4;
            std::copy(from, from + side * 4, square.begin() + static_cast<std::ptrdiff_t>(y * side * 4));
        }
        // From here the pixels are side x side, while image.Width and image.Height keep their old
        // values; the code below must use side.
        image.Pixels.swap(square);
    }
    const int s = static_cast<int>(side);
    // Runs for every size, so a square of 100 pixels is brought up to 256 as well. An empty result
    // counts as an unreadable picture.
    rgba = Platform::ImageScaler::scale(image.Pixels, s, s, kSkinSide, kSkinSide);
    return rgba.empty() ? Decoded::Unreadable : Decoded::Ok;
}
