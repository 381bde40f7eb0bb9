#include "Desktop/PageLife.h"

void PageLife::_hear(Load& load)
{
    if (load.heard || load.ended) return;
    load.heard = true;
    _tell(Out::Started);
}

void PageLife::gameLoads(const std::string& uri)
{
    if (mLoad.heard) {
        mLoad.heard = false;
        mLoad.ended = true;
        _tell(Out::Stopped);
    }
    // An earlier load of the game's, told and not yet begun.
    if (mNext.heard) _tell(Out::Stopped);
    mNext = Next{uri, true, false, false};
}

void PageLife::startedNow()
{
    if (!mNext.game || mNext.heard) return;
    mNext.heard = true;
    _tell(Out::Started);
}

void PageLife::engineStarted()
{
    // A load that ended with no word of its own (the engine tells each end; this is a guard).
    if (mLoad.phase != Phase::None && mLoad.heard) _tell(Out::Stopped);
    mLoad = Load{};
    mLoad.phase = Phase::Provisional;
    mLoad.historyStep = mHistoryStep;
    mLoad.bringsBack = mHistoryBringsBack;
    mHistoryStep.clear();
    mHistoryBringsBack = false;
}

void PageLife::mainRequest(const std::string& uri, bool asked)
{
    if (mLoad.phase != Phase::Provisional) return;
    if (!uri.empty() && uri == mNext.uri) {
        // The game's load, or the link asked for again: its start may have been told.
        mLoad.heard = mNext.heard;
        mLoad.retried = mNext.retried;
        mNext = Next{};
    }
    if (asked || mShown == Shown::Nothing) _hear(mLoad);
}

void PageLife::documentAsked()
{
    mLoad.responded = true;
}

void PageLife::documentAnswered(bool allowed)
{
    if (allowed && mLoad.phase == Phase::Provisional) _hear(mLoad);
}

void PageLife::historyStepAllowed(const std::string& uri, bool bringsBack)
{
    mHistoryStep = uri;
    mHistoryBringsBack = bringsBack;
}

void PageLife::committed(const std::string& uri, bool emptyUnasked, bool replacedItem)
{
    if (mLoad.phase == Phase::None) engineStarted();
    mLoad.phase = Phase::Committed;
    const bool step = !mLoad.historyStep.empty() && uri == mLoad.historyStep;
    if (emptyUnasked && !step && mShown != Shown::Nothing) {
        _tell(Out::Refused);
        mLoad.refused = true;
        if (mLoad.heard) {
            mLoad.heard = false;
            _tell(Out::Stopped);
        }
        mShown = Shown::Refused;
        // However often: an ad that does it again each time the page comes
        // back takes nothing away, and the player's next link still goes.
        _tell(replacedItem ? Out::BringBackShown : Out::BringBackBefore);
        return;
    }
    mShown = Shown::Page;
    // Brought back from the engine's page cache: the page's script does not
    // run again to say it loaded, so the load's end says so.
    mLoad.restored = step && !mLoad.responded;
    // Shown without a question of the game's (an empty or inline document
    // the page asked for, a step through the history): its start comes first.
    _hear(mLoad);
    if (step && mLoad.bringsBack) _tell(Out::Returned);
}

void PageLife::finished()
{
    // A failed load's end comes as it fails; a refused document's is no page's.
    if (mLoad.phase != Phase::Committed) return;
    const Load load = mLoad;
    mLoad = Load{};
    if (!load.heard) return;
    _tell(Out::Finished);
    if (load.restored) _tell(Out::Restored);
}

void PageLife::failed(Failure failure, const std::string& uri)
{
    if (mLoad.phase == Phase::None) return;
    const Load load = mLoad;
    mLoad = Load{};
    if (load.refused || load.ended) return;
    // Not the link of a load the game has asked for since: that replaces it.
    const bool retry = !mNext.game && ((failure == Failure::CutShort && !load.retried) ||
                                       failure == Failure::Certificate);
    if (retry) {
        mNext = Next{uri, false, load.heard, true};
        _tell(Out::Retry);
        return;
    }
    if (!load.heard) {
        // The page shown stays; where none of the game's is, nothing else
        // comes to show (unless the game asked for another).
        if (mShown == Shown::Page) {
            if (failure != Failure::Quiet) _tell(Out::Unheard);
        } else if (!mNext.game) {
            _tell(Out::Failed);
        }
        return;
    }
    _tell(failure == Failure::Quiet && mShown == Shown::Page ? Out::Stopped : Out::Failed);
}

void PageLife::processEnded()
{
    mLoad = Load{};
    mNext = Next{};
    _tell(Out::Failed);
}
