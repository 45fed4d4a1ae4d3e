#pragma once
// The page bridge in the main window: what the trusted main page's window.external reaches, and the
// work it does on the window, the library and the devices.

#include <memory>
#include <string>
#include <vector>

#include "navigator/bridge/TTvlmBrowserToDelphi.h"

namespace vlm::shell {

class TnavForm;

// The window's master volume and the library engine's CD player, as the bridge uses them.
class FormDevices : public bridge::Mixer, public bridge::CdPlayer {
public:
    explicit FormDevices(TnavForm& form) : form_(form) {}
    int GetMasterVolume() override;
    void SetMasterVolume(int percent) override;
    void SetMasterMute(bool mute) override;
    void Play() override;
    void NextTrack() override;
    void PreviousTrack() override;
    void Stop() override;
    void PlayTrack(unsigned track) override;
    void Pause() override;
    void SetCurrentPosition(int milliseconds) override;

private:
    TnavForm& form_;
};

class BridgeConnection : public bridge::BridgeHost {
public:
    explicit BridgeConnection(TnavForm& form);

    // The members of window.external, as [name, isProperty] pairs in JSON.
    static std::string membersJson();
    // A call of the main view's trusted page: the reply ({ret, callbacks[], error}) as JSON text.
    std::string onCall(const std::string& member, const std::string& arguments);
    // A member called by hand from the developer console: what its callback would receive (or the
    // property's value); no page is told. Throws bridge::BridgeError for a wrong call.
    std::string callByHand(const std::string& member, const std::vector<std::string>& arguments);
    // The main view made a new document: a call still running belongs to a page that is gone.
    void documentReplaced();

    // Whether the calling page waits in its call now: script for it goes back with the reply.
    bool collecting() const { return inCall_ && !callerGone_; }
    void collect(const std::string& line);               // script text: data when it is one callback
    void collect(const bridge::PageCallback& callback);  // a member's answer, data from the start

    void setMixer(bridge::Mixer* mixer) { mixer_ = mixer; }
    void setCdPlayer(bridge::CdPlayer* player) { cd_ = player; }

    // BridgeHost
    platform::TraceFn trace() override;
    platform::RegistryStore& registry() override;
    library::TVlmmediabib& library() override;
    bridge::Mixer& mixer() override { return *mixer_; }
    bridge::CdPlayer& cdPlayer() override { return *cd_; }
    std::string version() override;
    std::string applicationPath() override;
    void showInformation(const std::string& text) override;
    void quitNavigator() override;
    void gotoBanner() override;
    void toggleKeyboard() override;
    void hitSpace() override;
    bool showPopupViews() override;
    void closeAllPopupViews() override;
    void applicationClosed() override;
    void resizeWindow() override;
    void maximizeWindow() override;
    void minimizeWindow() override;
    void startDragWindow() override;
    bool screenSaverActive() override;
    void setScreenSaverActive(bool on) override;
    void nowPlaying(const bridge::NowPlaying& now) override;

private:
    TnavForm& form_;
    bridge::TTvlmBrowserToDelphi bridge_;
    FormDevices devices_{form_};
    bridge::Mixer* mixer_ = &devices_;
    bridge::CdPlayer* cd_ = &devices_;
    bool inCall_ = false;
    bool callerGone_ = false;
    std::vector<nlohmann::json> collected_;
};

}  // namespace vlm::shell
