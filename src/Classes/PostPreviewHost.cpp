/*
 * Shows the post preview with this object as its delegate, so the player's answer comes back to
 * facebookPostFinished, which posts if asked and closes the overlay either way.
 */
#include "Classes/PostPreviewHost.h"

#include <utility>

#include "Classes/FacebookManager.h"
#include "Classes/OverlayCard.h"
#include "Orvane/ScreenManagement/ScreenManager.h"

PostPreviewHost::PostPreviewHost(Platform::TextInput& input, Capture capture, FacebookSource facebook)
    : mTextInput(input), mCapture(std::move(capture)), mFacebook(std::move(facebook))
{
}

void PostPreviewHost::present()
{
    auto* preview = new FacebookCarPostPreviewController();
    // Calling an empty std::function throws, so without a capture the preview gets no picture.
    if (mCapture) preview->setPicture(mCapture());
    preview->setDelegate(this);
    preview->setTextInput(&mTextInput);
    Orvane::ScreenManager::prepPushScreen(preview);
    Orvane::ScreenManager::flushPrepScreens();
}

void PostPreviewHost::facebookPostFinished(FacebookCarPostPreviewController* screen, bool posted,
                                           const std::string& text)
{
    if (posted && mFacebook) {
        if (FacebookManager* facebook = mFacebook()) facebook->postImageToWall(screen->getPicture(), text);
    }
    // Closing comes last because the post reads its picture from the screen.
    OverlayCard::closeIfOnTop(screen);
}
