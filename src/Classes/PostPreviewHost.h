#pragma once

#include <functional>
#include <string>

#include "Classes/FacebookCarPostPreviewController.h"
#include "Platform/SocialNetworkClient.h"

class FacebookManager;

namespace Platform {
class TextInput;
}

// The car post preview over the game: the picture of the game as it is now,
// the overlay put up with it, and on Post the picture and the player's text
// handed to the social network's photo post. Either button takes the
// overlay off again.
class PostPreviewHost : public FacebookCarPostPreviewController::Delegate {
public:
    using Capture = std::function<Platform::SocialNetworkClient::Picture()>;
    using FacebookSource = std::function<FacebookManager*()>;

    // input: the keyboard the text box writes with (not owned); capture: the
    // game's picture at the time of asking; facebook: where posts go (may
    // answer null: nothing is posted).
    PostPreviewHost(Platform::TextInput& input, Capture capture, FacebookSource facebook);

    PostPreviewHost(const PostPreviewHost&) = delete;
    PostPreviewHost& operator=(const PostPreviewHost&) = delete;

    // Pushes the overlay with the picture taken now.
    void present();

    // FacebookCarPostPreviewController::Delegate
    void facebookPostFinished(FacebookCarPostPreviewController* screen, bool posted, const std::string& text) override;

private:
    Platform::TextInput& mTextInput;
    Capture mCapture;
    FacebookSource mFacebook;
};
