#pragma once

// Touch scripts through the real input path: a screen on the screen stack
// forwards its touches and frames to its WidgetManager, and writes what the
// manager reports into a journal that recording widgets share, so the order
// of widget questions and handler reports can be read off one list.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/FingerInfo.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/WidgetManagerEventHandler.h"
#include "Orvane/ScreenManagement/GameScreen.h"
#include "Orvane/ScreenManagement/ScreenManager.h"

namespace WidgetScript {

using Journal = std::vector<std::string>;

inline const char* focusName(Orvane::FocusEvent e)
{
    static const char* const names[] = {"DOWN", "ENTERED", "LEFT", "MOVED_RELEASED", "STAYED_RELEASED", "UP", "LOST"};
    return e >= 0 && e <= 6 ? names[e] : "?";
}

// A widget that answers as it is told and writes every question into the journal.
class RecordingWidget : public Orvane::Widget {
public:
    RecordingWidget(int id, Orvane::Vector2 centre, Orvane::Vector2 size, Journal* journal)
        : Widget(id, Orvane::WT_CANVAS, centre, size, Orvane::WO_PORTRAIT_UP, 1), mJournal(journal)
    {
    }
    ~RecordingWidget() override { note("destroyed"); }

    // Answers to the manager's questions.
    bool acceptDown = true;
    bool acceptEntered = false;
    bool letGoMoved = false;
    bool letGoStayed = false;
    bool letGoLeft = true;
    // update reports (int = id) every frame.
    bool reports = false;
    // What the widget saw of the finger it holds during its last update.
    std::string heldDuringUpdate;
    std::vector<Orvane::Vector2> drawOffsets;

    void reset() override
    {
        mHeld = nullptr;
        note("reset");
    }
    bool update(float, WidgetActionRet& ret) override
    {
        note("update");
        heldDuringUpdate.clear();
        if (mHeld != nullptr) {
            std::ostringstream s;
            s << "state " << mHeld->mState << " at " << mHeld->mPosition.X << "," << mHeld->mPosition.Y << " from "
              << mHeld->mLastPosition.X << "," << mHeld->mLastPosition.Y;
            heldDuringUpdate = s.str();
        }
        if (!reports) return false;
        ret.mInt = mId;
        return true;
    }
    void drawMe(Orvane::SpriteBatch&, const Orvane::Vector2& offset) override
    {
        note("draw");
        drawOffsets.push_back(offset);
    }
    bool acceptNewFingerDown(int fingerId, Orvane::FingerInfo* finger) override
    {
        note("acceptDown", fingerId);
        if (acceptDown) mHeld = finger;
        return acceptDown;
    }
    bool acceptNewFingerEntered(int fingerId, Orvane::FingerInfo* finger) override
    {
        note("acceptEntered", fingerId);
        if (acceptEntered) mHeld = finger;
        return acceptEntered;
    }
    bool releaseFingerMoved(int fingerId, Orvane::FingerInfo*) override
    {
        note("releaseMoved", fingerId);
        if (letGoMoved) mHeld = nullptr;
        return letGoMoved;
    }
    bool releaseFingerStayed(int fingerId, Orvane::FingerInfo*) override
    {
        note("releaseStayed", fingerId);
        if (letGoStayed) mHeld = nullptr;
        return letGoStayed;
    }
    void releaseFingerUp(int fingerId, Orvane::FingerInfo*) override
    {
        note("releaseUp", fingerId);
        mHeld = nullptr;
    }
    bool releaseFingerLeft(int fingerId, Orvane::FingerInfo*) override
    {
        note("releaseLeft", fingerId);
        if (letGoLeft) mHeld = nullptr;
        return letGoLeft;
    }
    void notifyFingerLost(int fingerId, Orvane::FingerInfo*) override
    {
        note("lost", fingerId);
        mHeld = nullptr;
    }

private:
    void note(const char* what, int finger = -1)
    {
        std::string line = "w" + std::to_string(mId) + " " + what;
        if (finger >= 0) line += " f" + std::to_string(finger);
        mJournal->push_back(line);
    }

    Journal* mJournal;
    Orvane::FingerInfo* mHeld = nullptr;
};

// The screen: forwards input to its manager and writes the reports down.
class Screen : public Orvane::GameScreen, public Orvane::WidgetManagerEventHandler {
public:
    Screen(Journal* journal, Orvane::Vector2 screenSize) : GameScreen(900), mJournal(journal), mManager(this, screenSize)
    {
    }

    std::function<void(int, const Orvane::Widget::WidgetActionRet&, Orvane::Widget*)> onEvent;
    std::function<void(Orvane::Widget*, Orvane::FocusEvent)> onFocus;
    std::vector<Orvane::Widget::WidgetActionRet> events;

    Orvane::WidgetManager& manager() { return mManager; }

    void exit() override {}
    void update(float dt, bool) override { mManager.update(dt); }
    void draw(int) override {}
    void touchDown(int finger, Orvane::Vector2 p) override { mManager.touchDown(finger, p); }
    void touchMoved(int finger, Orvane::Vector2 p, Orvane::Vector2 last) override
    {
        mManager.touchMoved(finger, p, last);
    }
    void touchUp(int finger, Orvane::Vector2 p) override { mManager.touchUp(finger, p); }
    void resetFingers() override { mManager._clearFingers(); }

    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override
    {
        mJournal->push_back("event " + std::to_string(widgetId));
        events.push_back(ret);
        if (onEvent) onEvent(widgetId, ret, widget);
    }
    void handleFocus(Orvane::Widget* widget, Orvane::FocusEvent event) override
    {
        mJournal->push_back("focus w" + std::to_string(widget->getId()) + " " + focusName(event));
        if (onFocus) onFocus(widget, event);
    }

private:
    Journal* mJournal;
    Orvane::WidgetManager mManager;
};

// A fresh screen on an otherwise empty screen stack; touches and frames go
// through the screen manager. Mixed into test fixtures.
class Script {
protected:
    void pushScreen()
    {
        popAllScreens();
        mScreen = new Screen(&journal, Orvane::Vector2(480, 320));
        Orvane::ScreenManager::pushScreen(mScreen, false);
    }
    static void popAllScreens()
    {
        while (Orvane::ScreenManager::getScreenCount() > 0) Orvane::ScreenManager::popScreen();
    }

    Screen& screen() { return *mScreen; }
    Orvane::WidgetManager& manager() { return mScreen->manager(); }

    RecordingWidget* add(int id, Orvane::Vector2 centre, Orvane::Vector2 size, int priority)
    {
        auto* w = new RecordingWidget(id, centre, size, &journal);
        manager().addWidget(w, priority);
        return w;
    }

    static void down(int finger, float x, float y) { Orvane::ScreenManager::touchDown(finger, Orvane::Vector2(x, y)); }
    static void move(int finger, float x, float y)
    {
        Orvane::ScreenManager::touchMoved(finger, Orvane::Vector2(x, y), Orvane::Vector2());
    }
    static void up(int finger, float x, float y) { Orvane::ScreenManager::touchUp(finger, Orvane::Vector2(x, y)); }
    static void frame(float dt = 1.0f / 60.0f) { Orvane::ScreenManager::update(dt); }

    // The journal since the last call without the widgets' updates and draws.
    Journal take()
    {
        Journal out;
        for (const std::string& line : journal) {
            if (!endsWith(line, " update") && !endsWith(line, " draw")) out.push_back(line);
        }
        journal.clear();
        return out;
    }
    // Only the focus reports since the last call.
    Journal focuses()
    {
        Journal out;
        for (const std::string& line : journal) {
            if (line.compare(0, 6, "focus ") == 0) out.push_back(line);
        }
        journal.clear();
        return out;
    }
    // Only the lines that name the widgets' updates, in order.
    Journal takeUpdates()
    {
        Journal out;
        for (const std::string& line : journal) {
            if (endsWith(line, " update")) out.push_back(line);
        }
        journal.clear();
        return out;
    }
    static bool endsWith(const std::string& s, const std::string& tail)
    {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }

    Journal journal;
    Screen* mScreen = nullptr;
};

class ScriptTest : public ::testing::Test, public Script {
protected:
    void SetUp() override { pushScreen(); }
    void TearDown() override { popAllScreens(); }
};

} // namespace WidgetScript
