/*
 * Saves a best-time ghost without holding up the main thread. The replay is turned into bytes
 * beforehand, and start moves the whole input into a worker, which builds the set's members,
 * writes them through GhostFileSet and hands a report to the poster. Worker and report share one
 * Job, so neither reaches back into the writer object.
 */
#include "Plonko/Screens/BestTimeGhostWriter.h"

#include <sstream>
#include <stdexcept>
#include <system_error>

#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/ReplayCarRecord.h"

namespace Plonko {

BestTimeGhostWriter::~BestTimeGhostWriter() { join(); }

std::string BestTimeGhostWriter::serializeReplay(const std::vector<Orvane::ReplayableObject*>& objects)
{
    std::ostringstream out;
    Orvane::ReplayManager::saveToStreamOnlyThese(objects, out);
    return out.str();
}

std::vector<GhostFileSet::Member> BestTimeGhostWriter::members(const Input& input)
{
    const std::string png = input.mBase + ".png";
    std::vector<GhostFileSet::Member> members;
    members.push_back({".carreplay", input.mReplayBytes});
    if (!input.mSkin.mBuiltIn) {
        std::string bytes;
        const std::string source = input.mUserFolder + "/Materials/" + input.mSkin.mFilename;
        // A picture that cannot be read is left out: the ghost is then drawn with the default paint.
        if (Orvane::FileHelper::readWholeFile(source, bytes)) members.push_back({".png", std::move(bytes)});
    }
    std::ostringstream info(std::ios::binary);
    {
        Orvane::BinaryWriter writer(info);
        writer.Write(input.mCarFile);
        // A built-in skin goes by its own file name, while a custom one is named by the place of
        // the copy beside the ghost, not by its source in Materials.
        writer.Write(input.mSkin.mBuiltIn ? input.mSkin.mFilename
                                          : ReplayCarRecord::picturePlace(input.mUserFolder, png));
        writer.Write(input.mSkin.mBuiltIn);
    }
    members.push_back({".carinfo", info.str()});
    return members;
}

void BestTimeGhostWriter::writeFiles(const Input& input)
{
    // The three go in as one unit: a kill leaves the old ghost or the new one.
    GhostFileSet::write(input.mBase, members(input));
}

void BestTimeGhostWriter::start(Input input, Poster poster)
{
    // One writer carries one job: a second call is ignored, even after the first has finished.
    // Assigning to a thread that is still joinable would end the program.
    if (mJob != nullptr) return;
    mJob = std::make_shared<Job>();
    std::shared_ptr<Job> job = mJob;
    mThread = std::thread([job, input = std::move(input), poster = std::move(poster)]() {
        int systemError = 0;
        bool leftAsItIs = false;
        // An exception leaving a thread function ends the program, so failures are turned into
        // text here. A std::system_error is a std::exception too, so its clause must come before
        // the general one to keep the error code.
        try {
            writeFiles(input);
        } catch (const GhostFileSet::LeftAsItIs& e) {
            job->mError = e.what();
            leftAsItIs = true;
        } catch (const std::system_error& e) {
            job->mError = e.what();
            systemError = e.code().value();
        } catch (const std::exception& e) {
            job->mError = e.what();
        }
        const std::string png = input.mBase + ".png";
        auto report = [job, png, systemError, leftAsItIs]() {
            if (!job->mError.empty()) {
                Orvane::Log::error("Best-time ghost not saved: " + job->mError);
                // Another user's files: the start named them already.
                if (!leftAsItIs) GameSettings::saveFailed(GameSettings::SavedFile::Ghost, systemError);
            }
            // A cached picture of the old ghost's skin would be shown for the new one.
            if (Orvane::TextureManager* textures = Orvane::TextureManager::getManager()) textures->clearTexture(png);
            // Set last, since isDone lets the caller go on as soon as it reads true.
            job->mReported = true;
        };
        if (poster) {
            poster(std::move(report));
        } else {
            // Without a poster the report runs on the worker itself, so the job is done once join
            // returns.
            report();
        }
    });
}

bool BestTimeGhostWriter::isDone() const { return mJob != nullptr && mJob->mReported; }

// The text is a plain string the worker may still be writing, so it is read only after mReported
// is set.
std::string BestTimeGhostWriter::getError() const { return isDone() ? mJob->mError : std::string(); }

void BestTimeGhostWriter::join()
{
    if (mThread.joinable()) mThread.join();
}

} // namespace Plonko
