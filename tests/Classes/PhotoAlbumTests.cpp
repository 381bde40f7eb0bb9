// "Put this skin in your pictures?": the paint editor's picture reaches the
// desktop's pictures folder, the one user-dirs.dirs names (where the picture
// chooser opens), under a name that says what it is, and never over an
// earlier export.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ShellFixture.h"
#include "Classes/ViewControllerMessageForwarder.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Message_ExportMaterialToPhotos.h"
#include "Plonko/Message_ExportMaterialToPhotosCompleted.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace shell {
namespace PhotoAlbumTests {
namespace {

namespace fs = std::filesystem;

using TestSupport::ScopedEnv;

// The screens' side: the export's answers.
class Answers : public Orvane::MessageReceiver {
public:
    Answers() : MessageReceiver(63) {}
    bool messageRx(const Orvane::Message& m) override
    {
        // A message of another type gives null from the cast and is skipped. A success is recorded
        // as "ok" and a failure with its reason, so one comparison of the list checks the number,
        // order and wording of the answers.
        if (auto* done = dynamic_cast<const Plonko::Message_ExportMaterialToPhotosCompleted*>(&m))
            got.push_back(done->mSuccess ? "ok" : "failed: " + done->mErrorText);
        return false;
    }
    std::vector<std::string> got;
};

// Sorted, because a directory is listed in no particular order.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // With an error code, a folder that is missing or cannot be opened gives an empty list instead
    // of an exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ShellTest, ASkinGoesToThePicturesFolderTheDesktopNamesTwiceUnderTwoNames)
{
    TestSupport::TempFolder folder;
    const std::string home = folder.file("home");
    // Only Pictures is made beforehand. Photos has to be created by the export, and Pictures must
    // still be empty at the end.
    fs::create_directories(home + "/Pictures");
    fs::create_directories(folder.file("config"));
    // $HOME is written literally, so whoever reads the file has to expand it. The comment and the
    // desktop entry come first and must be passed over.
    folder.write("config/user-dirs.dirs", "# xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                          "XDG_PICTURES_DIR=\"$HOME/Photos\"\n");
    ScopedEnv homeEnv("HOME", home);
    ScopedEnv configEnv("XDG_CONFIG_HOME", folder.file("config"));

    ViewControllerMessageForwarder forwarder(controller.get());
    Answers answers;
    // Two paint jobs, exported one after the other from the editor's temporary file.
    const std::string first = "\x89PNG\r\n\x1a\n first skin";
    // Only the PNG signature is real and text follows it, so the export has to carry the bytes
    // over without decoding them.
    const std::string second = "\x89PNG\r\n\x1a\n second skin";
    const std::string temp = folder.file("temp.png");
    // Both rounds write the same temporary file, so the first picture has to be saved before the
    // second overwrites it.
    for (const std::string& picture : {first, second}) {
        folder.write("temp.png", picture);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ExportMaterialToPhotos(temp));
    }
    // No frame is run and no queue drained here: both answers must arrive while the messages are
    // being sent.
    EXPECT_EQ(answers.got, (std::vector<std::string>{"ok", "ok"}));

    const std::vector<std::string> names = namesIn(home + "/Photos");
    ASSERT_EQ(names.size(), 2u) << "the folder is made, and nothing else is left in it";
    std::vector<std::string> contents;
    for (const std::string& name : names) {
        // Searching backwards from position 0 can match only at the start, so 0 means the name
        // begins with this prefix.
        EXPECT_EQ(name.rfind("Plonko 3 skin ", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".png") << name;
        contents.push_back(TestSupport::readFileBytes(home + "/Photos/" + name));
    }
    // The order of the names need not be the order of export. Sorted by content, "first" comes
    // before "second", as in the expected list.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{first, second})) << "the second did not replace the first";
    EXPECT_TRUE(namesIn(home + "/Pictures").empty()) << "not where the player would not look";
}

TEST_F(ShellTest, ASkinThatCannotBeExportedIsAnsweredWithTheReason)
{
    TestSupport::TempFolder folder;
    const std::string home = folder.file("home");
    fs::create_directories(home);
    fs::create_directories(folder.file("config"));
    // The pictures folder named is a file: nothing can go in it.
    folder.write("home/Photos", "not a folder");
    folder.write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Photos\"\n");
    ScopedEnv homeEnv("HOME", home);
    ScopedEnv configEnv("XDG_CONFIG_HOME", folder.file("config"));

    ViewControllerMessageForwarder forwarder(controller.get());
    Answers answers;
    folder.write("temp.png", "\x89PNG\r\n\x1a\n skin");
    // The second file does not exist and the folder is still unusable, yet the answer expected is
    // about the picture: an unreadable source is reported ahead of a bad folder.
    for (const char* name : {"temp.png", "none.png"})
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_ExportMaterialToPhotos(folder.file(name)));
    EXPECT_EQ(answers.got, (std::vector<std::string>{"failed: There is no pictures folder.",
                                                     "failed: The picture could not be read."}));
    // The file standing where the folder should be is neither replaced nor changed.
    EXPECT_EQ(TestSupport::readFileBytes(home + "/Photos"), "not a folder");
}

} // namespace
} // namespace PhotoAlbumTests
} // namespace shell
