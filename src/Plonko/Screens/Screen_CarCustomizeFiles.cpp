// The paint editor's files: the skin saved, deleted or exported, the
// canvas kept across a suspension, and the platform's answer to an export.
#include "Plonko/Screens/Screen_CarCustomize.h"

#include <cstdio>
#include <string>

#include "Orvane/Graphics/Texture.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsCarSkinEvent.h"
#include "Plonko/Message_ExportMaterialToPhotos.h"
#include "Plonko/Message_ExportMaterialToPhotosCompleted.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/SafePath.h"

namespace Plonko {

using Orvane::TextManager;
using Orvane::TextureManager;

namespace {

const char* const kDefaultSkin = "car_classic.jpg";
const char* const kAchievementCustomPaint = "ACH_CUSTOM_PAINT_NAME";

void broadcastToBus(const Orvane::Message& message)
{
    if (auto* bus = Orvane::BroadcastManager::getInstancePtr()) bus->messageTx(message);
}

} // namespace

std::string Screen_CarCustomize::skinFolder()
{
    return GameSettings::UserStoreBasePath + "/Materials/";
}

std::string Screen_CarCustomize::tempPath()
{
    return skinFolder() + "temp.png";
}

std::string Screen_CarCustomize::_skinPath() const
{
    return skinFolder() + GameSettings::SelectedMaterial.mFilename;
}

void Screen_CarCustomize::_deleteDrawingConfirmation(Screen_DialogueBox::ButtonName button)
{
    if (button != 1) return;
    const MaterialInfo& skin = GameSettings::SelectedMaterial;
    if (!skin.mBuiltIn && !mNewDrawing) {
        const std::string name = skin.mFilename;
        if (!SafePath::isPlainFileName(name)) {
            // Not a name the game writes: no file is touched on its account.
            Orvane::Log::errorf("skin {%s} is not a plain file name: not deleted", name.c_str());
        } else {
            // The row first: a skin the database still lists keeps its picture
            // (the player hears that the progress was not saved).
            SQLStatement remove(GameSettings::Database,
                                "DELETE FROM CarMaterialInfo WHERE " + QuivoConstant::CarMaterialInfoFieldNames[0] +
                                    " = ?",
                                name);
            if (!remove.run()) {
                Orvane::Log::errorf("skin {%s} could not be deleted: its row stays", name.c_str());
                _goChooser();
                return;
            }
            const std::string path = skinFolder() + name;
            TextureManager::getManager()->clearTexture(path);
            if (Orvane::FileHelper::fileExists(path) && !Orvane::FileHelper::deleteFile(path)) {
                Orvane::Log::errorf("ERROR! could not delete file {%s}", path.c_str());
            }
            GameSettings::SelectedMaterial = MaterialInfo(kDefaultSkin, true, false);
            broadcastToBus(Message_AnalyticsCarSkinEvent(Message_AnalyticsCarSkinEvent::ET_DELETED));
        }
    }
    _goChooser();
}

void Screen_CarCustomize::_confirmedSave(Screen_DialogueBox::ButtonName button)
{
    // Closed without an answer: the painting stays open as it is.
    if (button == Screen_DialogueBox::kNoAnswer) return;
    if (button == 1) {
        if (!_saveImage()) return; // the player was told; the painting stays open
        if (auto* achievements = Orvane::AchievementManager::getInstancePtr()) {
            achievements->reportAchievement(kAchievementCustomPaint, 100.0f);
        }
        mExitRequested = true;
        return;
    }
    mExitRequested = true;
    // The unsaved paint lives in the shared cached texture: the rest of the game gets the file back.
    if (!mNewDrawing) TextureManager::getManager()->reloadTextureFromDisk(_skinPath());
}

void Screen_CarCustomize::_confirmedExport(Screen_DialogueBox::ButtonName button)
{
    if (button != 1) return;
    if (!mCanvasTexture || !mCanvasTexture->writeToFile(tempPath())) {
        _tell(TextManager::getString("CAR_SKIN_EXPORT_ERROR"), "");
        return;
    }
    broadcastToBus(Message_ExportMaterialToPhotos(tempPath()));
}

void Screen_CarCustomize::_startExit()
{
    if (_saveImage()) mExitRequested = true;
}

bool Screen_CarCustomize::_saveImage()
{
    if (!mModified) return true;
    const bool saved = [this] {
        if (!mCanvasTexture) return false;
        if (!mNewDrawing) {
            if (!mCanvasTexture->writeToFile(_skinPath())) return false;
            // The cache now holds the file as written, whoever asks next.
            TextureManager::getManager()->reloadTextureFromDisk(_skinPath());
            broadcastToBus(Message_AnalyticsCarSkinEvent(Message_AnalyticsCarSkinEvent::ET_EDITED_EXISTING));
            return true;
        }
        std::string name;
        for (int n = 0;; ++n) {
            name = std::to_string(n) + ".png";
            if (!Orvane::FileHelper::fileExists(skinFolder() + name)) break;
        }
        // The picture first: a row never names a file that is not there.
        const std::string path = skinFolder() + name;
        if (!mCanvasTexture->writeToFile(path)) return false;
        using QuivoConstant::CarMaterialInfoFieldNames;
        SQLStatement insert(GameSettings::Database,
                            "INSERT INTO CarMaterialInfo ( " + CarMaterialInfoFieldNames[2] + ", " +
                                CarMaterialInfoFieldNames[0] + ", " + CarMaterialInfoFieldNames[1] + ", " +
                                CarMaterialInfoFieldNames[4] + ", " + CarMaterialInfoFieldNames[3] +
                                ") VALUES ( 0, ?, 0, 1,  CURRENT_TIMESTAMP)",
                            name);
        const bool inserted = insert.run();
        std::printf("result [%d]\n", insert.getLastResult());
        if (!inserted) {
            insert.printError();
            Orvane::FileHelper::deleteFile(path);
            return false;
        }
        GameSettings::SelectedMaterial = MaterialInfo(name, false, true);
        broadcastToBus(Message_AnalyticsCarSkinEvent(Message_AnalyticsCarSkinEvent::ET_CREATED_NEW));
        return true;
    }();
    if (!saved) {
        Orvane::Log::error("the painted skin could not be saved");
        // The skin on file is what the rest of the game keeps seeing.
        if (!mNewDrawing) TextureManager::getManager()->reloadTextureFromDisk(_skinPath());
        _tell(TextManager::getString("CAR_CUSTOMIZE_SAVE_ERROR"), TextManager::getString("CAR_CUSTOMIZE_SAVE_ERROR_2"));
        return false;
    }
    if (!mNewDrawing) {
        GameSettings::SelectedMaterial = MaterialInfo(GameSettings::SelectedMaterial.mFilename, false, true);
    }
    return true;
}

bool Screen_CarCustomize::messageRx(const Orvane::Message& message)
{
    if (message.getCategory() != Orvane::MC_PLATFORM || message.getID() != QuivoConstant::MID_EXPORT_SKIN_DONE) {
        return false;
    }
    const auto& done = static_cast<const Message_ExportMaterialToPhotosCompleted&>(message);
    if (done.mSuccess) {
        _tell(TextManager::getString("CAR_SKIN_EXPORT_SUCCESS"), TextManager::getString("CAR_SKIN_EXPORT_SUCCESS_2"));
    } else {
        _tell(TextManager::getString("CAR_SKIN_EXPORT_ERROR"), done.mErrorText);
    }
    if (Orvane::FileHelper::fileExists(tempPath())) Orvane::FileHelper::deleteFile(tempPath());
    return true;
}

void Screen_CarCustomize::saveState(Orvane::BinaryWriter& writer)
{
    // A repaint comes back as the same repaint, saved over its own skin.
    writer.Write(mNewDrawing);
    writer.Write(mNewDrawing ? std::string() : GameSettings::SelectedMaterial.mFilename);
    // Only a changed canvas is carried over; an unchanged one opens again as
    // it began, with nothing to ask about (and no canvas of an earlier
    // suspension may stand in for it).
    if (!mModified) {
        if (Orvane::FileHelper::fileExists(tempPath())) Orvane::FileHelper::deleteFile(tempPath());
        return;
    }
    if (mCanvasTexture && !mCanvasTexture->writeToFile(tempPath())) {
        Orvane::Log::error("the canvas could not be kept for the restore");
    }
}

void Screen_CarCustomize::restoreState(Orvane::BinaryReader& reader)
{
    bool newDrawing = true;
    reader.Read(newDrawing);
    const std::string skin = reader.ReadString();
    const bool repaintable =
        !newDrawing && SafePath::isPlainFileName(skin) && Orvane::FileHelper::fileExists(skinFolder() + skin);
    mNewDrawing = !repaintable;
    if (repaintable) GameSettings::SelectedMaterial = MaterialInfo(skin, false, true);
    const std::string path = tempPath();
    if (!Orvane::FileHelper::fileExists(path)) return;
    // A texture of that name left from before is not this picture.
    TextureManager::getManager()->clearTexture(path);
    if (_adoptCanvasTexture(loadTexture(path))) mModified = true;
    TextureManager::getManager()->clearTexture(path);
    Orvane::FileHelper::deleteFile(path);
}

} // namespace Plonko
