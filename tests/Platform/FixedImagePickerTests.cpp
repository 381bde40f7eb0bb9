// The picker of a picture named at launch: a file, the newest picture of a
// folder, or Unavailable with the reason; always answered through the
// main-thread queue, and a second pick while one is open is refused at once.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/FixedImagePicker.h"
#include "Platform/MainThreadQueue.h"
#include "support/TempFolder.h"

namespace FixedImagePickerTests {
namespace {

using Platform::FixedImagePicker;
using Outcome = Platform::ImagePicker::Outcome;
namespace fs = std::filesystem;

// What a picker's callback reported. The count tells no answer (0) from one or a repeated one, and
// outcome starts as Cancelled, which no test here expects, so an answer that never came cannot
// pass for a real one.
struct Answer {
    int count = 0;
    Outcome outcome = Outcome::Cancelled;
    std::string text;
    bool framed = false;
};

// The callback keeps a reference to a, so the Answer must outlive every queue drain that could
// still run it.
Platform::ImagePicker::Done record(Answer& a)
{
    return [&a](Outcome o, const std::string& text, const Platform::ImagePicker::Square& square) {
        ++a.count;
        a.outcome = o;
        a.text = text;
        a.framed = square.has_value();
    };
}

void touch(const std::string& path, int secondsAgo)
{
    // The unnamed stream closes at the end of this statement, so its write is done before the time
    // is set below; a later flush would make the file new again.
    std::ofstream(path) << "x";
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

TEST(FixedImagePicker, AnswersThroughTheQueueWithTheFileOrTheNewestPictureOfAFolder)
{
    TestSupport::TempFolder folder;
    const std::string dir = folder.path() + "/pics";
    fs::create_directory(dir);
    // Ages in seconds: of the pictures 300, 200 and 100 old, new.PNG is the youngest, and its
    // upper-case ending must count too. The text file, at 10, would win if endings were ignored.
    touch(dir + "/old.jpg", 300);
    touch(dir + "/new.PNG", 100);
    touch(dir + "/newest.txt", 10);  // not a picture
    touch(dir + "/mid.jpeg", 200);
    // A folder with a picture's name, made last and so younger than new.PNG: it would be picked if
    // folders were not passed over.
    fs::create_directory(dir + "/sub.png");
    fs::create_directory(folder.path() + "/empty");

    struct Case {
        std::string from;
        Outcome outcome;
        std::string text;  // the path, or a part of the reason
    };
    const std::vector<Case> cases = {
        {dir + "/old.jpg", Outcome::Picked, dir + "/old.jpg"},
        {dir, Outcome::Picked, dir + "/new.PNG"},
        {folder.path() + "/empty", Outcome::Unavailable, "no .png or .jpg picture in"},
        {folder.path() + "/missing", Outcome::Unavailable, "no picture or folder at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Declared before the picker, which is given the queue, so the queue is destroyed after
        // it.
        Platform::MainThreadQueue queue;
        FixedImagePicker picker(c.from, queue);
        Answer first, second;
        picker.pick(record(first));
        EXPECT_EQ(first.count, 0) << "the answer comes later";
        picker.pick(record(second));
        // No drain has run yet, so this answer came straight from pick().
        EXPECT_EQ(second.count, 1) << "a second pick while one is open is refused at once";
        EXPECT_EQ(second.outcome, Outcome::Unavailable);
        queue.drain();
        ASSERT_EQ(first.count, 1);
        EXPECT_EQ(first.outcome, c.outcome);
        EXPECT_NE(first.text.find(c.text), std::string::npos) << first.text;
        EXPECT_FALSE(first.framed) << "a picture given at launch is not framed: the import takes its centred square";
        Answer again;
        picker.pick(record(again));
        queue.drain();
        EXPECT_EQ(again.count, 1) << "answered, the picker can be asked again";
    }
}

TEST(FixedImagePicker, TheLaunchSwitchComesBeforeTheEnvironment)
{
    const char* saved = std::getenv("PLONKO3_PICK_IMAGE");
    // Copied, because the setenv and unsetenv calls below may invalidate the pointer getenv
    // returned.
    const std::string keep = saved != nullptr ? saved : "";
    unsetenv("PLONKO3_PICK_IMAGE");
    EXPECT_EQ(FixedImagePicker::sourceFromLaunch(""), "");
    setenv("PLONKO3_PICK_IMAGE", "/from/env", 1);
    EXPECT_EQ(FixedImagePicker::sourceFromLaunch(""), "/from/env");
    EXPECT_EQ(FixedImagePicker::sourceFromLaunch("/from/switch"), "/from/switch");
    // A variable that was set but empty is put back as empty, not removed.
    if (saved != nullptr) {
        setenv("PLONKO3_PICK_IMAGE", keep.c_str(), 1);
    } else {
        unsetenv("PLONKO3_PICK_IMAGE");
    }
}

TEST(FixedImagePicker, AnAnswerQueuedAfterThePickerIsGoneStillArrives)
{
    TestSupport::TempFolder folder;
    touch(folder.path() + "/a.png", 1);
    Platform::MainThreadQueue queue;
    // Outside the block, since the callback writes to it after the picker is destroyed.
    Answer a;
    {
        FixedImagePicker picker(folder.path() + "/a.png", queue);
        picker.pick(record(a));
    }
    queue.drain();
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.outcome, Outcome::Picked);
}

} // namespace
} // namespace FixedImagePickerTests
