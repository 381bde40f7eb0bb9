/*
 * Answers a pick from a path fixed at construction, without asking the player. pick() looks for
 * the picture at once but posts the result to the queue, and the shared mOpen flag refuses further
 * picks until that queued answer runs.
 */
#include "Platform/FixedImagePicker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Platform/MainThreadQueue.h"

namespace fs = std::filesystem;

namespace Platform {

FixedImagePicker::FixedImagePicker(std::string folderOrFile, MainThreadQueue& queue)
    : mFrom(std::move(folderOrFile)), mQueue(queue)
{
}

std::string FixedImagePicker::sourceFromLaunch(const std::string& option)
{
    if (!option.empty()) return option;
    const char* env = std::getenv("PLONKO3_PICK_IMAGE");
    return env != nullptr ? std::string(env) : std::string();
}

std::string FixedImagePicker::findPicture(std::string& reason) const
{
    std::error_code ec;
    const fs::path from(mFrom);
    // A file named directly is taken whatever its extension; the filter below applies to folders
    // only.
    if (fs::is_regular_file(from, ec)) return from.string();
    if (!fs::is_directory(from, ec)) {
        reason = "no picture or folder at " + mFrom;
        return {};
    }
    fs::file_time_type newest{};
    std::string path;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        std::string ext = e.path().extension().string();
        // Lower-cased so that ".JPG" matches too; the unsigned char parameter keeps std::tolower
        // off negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!e.is_regular_file(ec) || (ext != ".png" && ext != ".jpg" && ext != ".jpeg")) continue;
        const fs::file_time_type t = e.last_write_time(ec);
        // The first match is taken whatever its time; on equal times the one listed earlier stays.
        if (path.empty() || t > newest) {
            newest = t;
            path = e.path().string();
        }
    }
    if (path.empty()) reason = "no .png or .jpg picture in " + mFrom;
    return path;
}

void FixedImagePicker::pick(Done done)
{
    if (*mOpen) {
        if (done) done(Outcome::Unavailable, "a pick is already open", std::nullopt);
        return;
    }
    *mOpen = true;
    std::string reason;
    std::string path = findPicture(reason);
    // The flag is cleared before done runs, so the callback may pick again.
    mQueue.post([open = mOpen, done = std::move(done), path = std::move(path), reason = std::move(reason)]() {
        *open = false;
        if (!done) return;
        if (path.empty()) {
            done(Outcome::Unavailable, reason, std::nullopt);
        } else {
            done(Outcome::Picked, path, std::nullopt);
        }
    });
}

} // namespace Platform
