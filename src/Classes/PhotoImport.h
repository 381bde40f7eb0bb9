#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Graphics/ImageFile.h"
#include "Platform/WorkerJobs.h"

namespace Platform {
class ImagePicker;
}

// A photo the player picks becomes a skin: the picker is asked, the square
// the player framed (the centred square when the picker framed none) is
// decoded at a reduced size, and only what the square needs of it, scaled to
// 256 x 256 and encoded as PNG on a worker thread while the frame loop goes
// on under the loading indicator, and back on the main thread the file is
// written to the user folder's "Materials/imported.png" and broadcast
// (message 53) for the garage. A cancel sends nothing; a picture that cannot be read or is too large, a
// picker that cannot be shown and a file that cannot be written each give
// the player a notice. A press while a pick or import runs does nothing.
//
// The worker gets a copy of the path and touches nothing else: no GL, no
// texture cache, no settings. Its result comes back through the poster; the
// importer stops the decoding (at its next row or scan) and joins the
// worker when it goes, and a result that arrives after that is dropped.
class PhotoImport {
public:
    static constexpr int kSkinSide = 256;
    // The largest side of a picked picture, padded to a power of two.
    static constexpr unsigned kMaxPictureSide = 8192;
    // The most pixels of a picked picture, read from its header: the largest
    // 4:3 photo at the side limit. Bounds the decoding's time.
    static constexpr std::uint64_t kMaxPicturePixels = 8192ull * 6144ull;

    // What the importer uses of its owner, all called on the main thread.
    struct Environment {
        // Hands work to the main thread; any thread may call it. Required.
        std::function<void(std::function<void()>)> post;
        // Shows (true) or hides the loading indicator.
        std::function<void(bool)> busy;
        // A one-button notice with two keys of the text table.
        std::function<void(const std::string& key1, const std::string& key2)> notice;
        // The picker opens (true) or has answered (false): the game stands
        // still under it, as under the phone's picker, and takes no touch.
        std::function<void(bool)> picking;
    };

    enum class Decoded { Ok, Unreadable, TooLarge, Cancelled };

    explicit PhotoImport(Environment environment);
    ~PhotoImport();
    PhotoImport(const PhotoImport&) = delete;
    PhotoImport& operator=(const PhotoImport&) = delete;

    // Not owned; none: a press tells the player no picture can be chosen.
    void setImagePicker(Platform::ImagePicker* picker) { mPicker = picker; }
    // The import button was pressed.
    void start();
    // A pick is open or a picture is being imported.
    bool isBusy() const;
    // A pick is open: the picker has not answered yet.
    bool isPicking() const;

    // The worker's part, on any thread: the square of the picture at path
    // (none: its centred square) as 256 x 256 straight RGBA rows from the
    // top. A raised cancel flag stops the decoding at its next row or scan.
    static Decoded decodeForSkin(const std::string& path, std::vector<std::uint8_t>& rgba,
                                 const std::atomic<bool>* cancel = nullptr,
                                 const std::optional<Orvane::ImageFile::Region>& square = std::nullopt);
    // Where the result goes.
    static std::string importedPath();

private:
    enum class Phase { Idle, Picking, Importing };
    struct State {
        Phase phase = Phase::Idle;
    };
    struct Job;

    void _picked(const std::string& path, const std::optional<Orvane::ImageFile::Region>& square);
    void _finished(const Job& job);
    void _refuse(const std::string& key1, const std::string& key2);

    Environment mEnv;
    Platform::ImagePicker* mPicker = nullptr;
    // The picker's answers that come later hold it weakly: gone with the importer.
    std::shared_ptr<State> mState = std::make_shared<State>();
    // The decoding, one at a time; stopped and joined when the importer goes.
    Platform::WorkerJobs mWorker;
};
