/*
 * Rebuilds a recorded run as a car in a world of its own. load first settles the car file name and
 * skin, from downloaded metadata or a local .carinfo, then creates the replay manager, builds the
 * car with it, loads the keyframes and paints the car last. A remote ghost takes its keyframes
 * from a zip package, a local one straight from its replay file. Each object is stored in its
 * member once it is made, so after a throw the destructor still frees what was built.
 */
#include "Plonko/World/GhostCar.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/IO/ZipArchiveReader.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/ReplayCarRecord.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarReplayFactory.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

namespace {

const char* const kDefaultCar = "8.car";
const char* const kCarTextures = "Content/Textures/Cars/";

// A name from outside may only pick a file inside the car folders.
bool isPlainFileName(const std::string& name)
{
    // The explicit length 3 keeps the NUL in the set, where a plain literal would end before it.
    // "8.car" passes, while "../8.car" fails on its slash.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string withExtension(const std::string& path, const char* extension)
{
    // Replaces only the last extension and adds one where there is none; an empty extension strips
    // it, so "run.abc" becomes "run", the base name that GhostFileSet works with.
    return std::filesystem::path(path).replace_extension(extension).string();
}

} // namespace

GhostCar::~GhostCar()
{
    // The car's bodies leave the world as they go, so the car goes first.
    delete mCar;
    // Deleting null does nothing, so this also suits a ghost whose load stopped early or never
    // ran.
    delete mWorld;
    delete mReplayManager;
}

// Reads in the order of the format: header string, flag byte, 32-bit level time, car file name. A
// missing file, another header or a flag other than 1 gives "", and load then keeps kDefaultCar; a
// name with a path in it throws instead.
std::string GhostCar::_readMetaDataCarFile(const std::string& path)
{
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(path, bytes)) return "";
    std::istringstream in(bytes);
    Orvane::BinaryReader r(in);
    if (r.ReadString() != QuivoConstant::GhostMetaDataHeader) return "";
    unsigned char flag = 0;
    r.Read(flag);
    if (flag != 1) return "";
    std::int32_t levelTime = 0;
    r.Read(levelTime);
    const std::string carFile = r.ReadString();
    if (!isPlainFileName(carFile)) {
        throw std::runtime_error("ghost metadata " + path + " names a car file that is not a plain file name");
    }
    Orvane::Log::infof("remote ghost - got car file: %s  levelTime:%d", carFile.c_str(), static_cast<int>(levelTime));
    return carFile;
}

// Expects a fresh object, because the owned pointers are assigned without deleting earlier ones.
void GhostCar::load(GhostCarDescription& desc, Orvane::Vector2& position, RefusedSet refused)
{
    mWorld = new QuivoPhysics::World(5);
    mWorld->addMaterial();
    mName = desc.mName;

    std::string carFile = kDefaultCar;
    std::string skin;
    bool builtIn = true;
    if (!desc.mLocal) {
        const std::string named = _readMetaDataCarFile(desc.mMetaDataFile);
        if (!named.empty()) carFile = named;
        skin = QuivoConstant::RemoteGhostTextureFile;
    } else {
        // Another user's files (a backup restored by root) are neither read
        // nor judged: the set is left as it is, for the reason the system gives.
        const std::string left = GhostFileSet::leftAsItIs(withExtension(desc.mFile, ""));
        if (!left.empty()) throw std::runtime_error("the ghost's files are left as they are: " + left);
        // A save cut short is finished first; files of two saves are refused.
        mSetRefused = !GhostFileSet::settle(withExtension(desc.mFile, ""));
        // mSetRefused is already set here, so with RefusedSet::Read the caller can still see that
        // the manifest refused the files.
        if (mSetRefused && refused == RefusedSet::Throw) {
            throw std::runtime_error("the ghost's files do not belong together: " + desc.mFile);
        }
        const std::string infoPath = withExtension(desc.mFile, ".carinfo");
        std::string bytes;
        // In an accepted set the car information may be absent: the car stays kDefaultCar and
        // counts as built in. A refused set has no such fallback and throws.
        if (Orvane::FileHelper::readWholeFile(infoPath, bytes)) {
            std::istringstream info(bytes);
            Orvane::BinaryReader r(info);
            carFile = r.ReadString();
            skin = r.ReadString();
            r.Read(builtIn);
            if (!isPlainFileName(carFile)) {
                throw std::runtime_error("ghost car information " + infoPath +
                                         " names a car file that is not a plain file name");
            }
        } else if (mSetRefused) {
            throw std::runtime_error("the ghost's files do not belong together and its car information cannot be "
                                     "read: " + infoPath);
        }
    }

    mReplayManager = new Orvane::ReplayManager();

    // The content folder is tried first, so a user's car with the same file name as a content car
    // is not picked. The name is either the default or has passed isPlainFileName, so the joined
    // path stays directly in a Cars folder.
    std::string path = GameSettings::ContentBasePath + "/Cars/" + carFile;
    if (!Orvane::FileHelper::fileExists(path)) path = GameSettings::UserStoreBasePath + "/Cars/" + carFile;
    if (!Orvane::FileHelper::fileExists(path)) throw std::runtime_error("ghost car file not found: " + carFile);

    mCar = new Car(path, mWorld, position, 0, 0, mReplayManager, CarReplayFactory::gameReplays());
    // The constructor reports a bad file through isValid and getError; the refused car stays in
    // mCar and goes with the ghost.
    if (!mCar->isValid()) {
        throw std::runtime_error("ghost car file refused: " + carFile + " (" + mCar->getError() + ")");
    }
    mCar->mBalloon->mMaterial = 0;
    mCar->mBalloon->mBody->mMaterial = 0;
    mReplayManager->mMode = Orvane::ReplayManager::MODE_PLAYBACK;

    if (!desc.mLocal) {
        _loadPackage(desc.mFile);
    } else {
        try {
            mReplayManager->overwriteWithFileData(desc.mFile);
        } catch (const std::exception&) {
            Orvane::Log::error("could not load the local ghost replay file");
            throw;
        }
        // A replay that is not there, or of another car, loads nothing: no run to check.
        if (mSetRefused && mReplayManager->getLength() <= 0.0f) {
            throw std::runtime_error("the ghost's files do not belong together and its replay holds no run of " +
                                     carFile + ": " + desc.mFile);
        }
    }
    // Comes last and needs mCar; a texture that fails to load is logged there and leaves the ghost
    // usable.
    _paint(desc, skin, builtIn);
}

// Loads the first member named GhostReplayFile and stops. An archive without such a member loads
// no keyframes and raises no error, just like a package that is not there.
void GhostCar::_loadPackage(const std::string& path)
{
    Orvane::ZipArchiveReader zip(path);
    if (!zip.isOpen()) {
        // No package at all is a ghost without keyframes; a file that is there
        // but not an archive is a broken download.
        if (Orvane::FileHelper::fileExists(path)) {
            throw std::runtime_error("ghost package is not a zip archive: " + path);
        }
        return;
    }
    for (const std::string& name : zip.getFilenames()) {
        if (name != QuivoConstant::GhostReplayFile) continue;
        if (!zip.openFile(name)) throw std::runtime_error("ghost package member cannot be read: " + path);
        const std::size_t size = zip.getCurrentFileSize();
        // Tested before the buffer is allocated, so the size stated in the archive cannot demand
        // more than 16 MiB; exactly 16777216 bytes is still accepted.
        if (size > MaxPackageReplaySize) {
            throw std::runtime_error("ghost package replay is too large (" + std::to_string(size) + " bytes): " + path);
        }
        std::string bytes(size, '\0');
        if (!zip.readCurrentFile(bytes.data())) throw std::runtime_error("ghost package member is damaged: " + path);
        std::istringstream stream(bytes, std::ios::binary);
        mReplayManager->overwriteWithStreamData(stream);
        return;
    }
}

// Picks the picture by origin: the fixed remote texture for a downloaded ghost, a file in the user
// folder for a local skin that is not built in, and the content textures otherwise.
void GhostCar::_paint(const GhostCarDescription& desc, const std::string& skin, bool builtIn)
{
    std::string texture;
    if (!desc.mLocal) {
        texture = kCarTextures + QuivoConstant::RemoteGhostTextureFile;
    } else if (!builtIn) {
        texture = ReplayCarRecord::pictureIn(GameSettings::UserStoreBasePath, skin);
        if (texture.empty()) {
            Orvane::Log::errorf("ghost car picture {%s} is no place in the user folder; drawn unpainted",
                                skin.c_str());
            return;
        }
    } else {
        texture = kCarTextures + skin;
        // Built-in skins live in the content folder's Textures/Cars.
        if (!Orvane::FileHelper::fileExists(GameSettings::ContentBasePath + "/Textures/Cars/" + skin)) {
            // A skin "red.png" that is not there becomes "red.jpg". The second name is not
            // checked; if it is missing too, the handler below logs the failure to load.
            texture = withExtension(texture, ".jpg");
        }
    }
    try {
        mCar->mTexture = Orvane::TextureManager::getManager()->getTexture(texture, false);
    } catch (const std::exception& e) {
        Orvane::Log::errorf("ghost car texture %s could not be loaded (%s); drawn unpainted", texture.c_str(),
                            e.what());
    }
}

} // namespace Plonko
