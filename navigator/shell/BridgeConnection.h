#pragma once
// The page bridge in the main window: what the trusted main page's window.external reaches, and the
// work it does on the window, the library and the devices.

#include <memory>
#include <string>
#include <vector>

#include "navigator/bridge/TTvlmBrowserToDelphi.h"

namespace vlm::shell {

class TnavForm;

// A device this system cannot reach yet: every use is an error the calling page is told of.
class UnavailableDevices : public bridge::Mixer, public bridge::CdPlayer {
public:
    int GetMasterVolume() override { fail("master volume"); }
    void SetMasterVolume(int) override { fail("master volume"); }
    void SetMasterMute(bool) override { fail("master volume"); }
    void Play() override { fail("audio CD player"); }
    void NextTrack() override { fail("audio CD player"); }
    void PreviousTrack() override { fail("audio CD player"); }
    void Stop() override { fail("audio CD player"); }
    void PlayTrack(unsigned) override { fail("audio CD player"); }
    void Pause() override { fail("audio CD player"); }
    void SetCurrentPosition(int) override { fail("audio CD player"); }

private:
    [[noreturn]] static void fail(const char* what) {
        throw bridge::BridgeError(std::string("the ") + what + " is not available on this system");
    }
};

class BridgeConnection : public bridge::BridgeHost {
public:
    explicit BridgeConnection(TnavForm& form);

    // The members of window.external, as [name, isProperty] pairs in JSON.
    static std::string membersJson();
    // A call of the main view's trusted page: the reply ({ret, callbacks[], error}) as JSON text.
    std::string onCall(const std::string& member, const std::string& arguments);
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

private:
    TnavForm& form_;
    bridge::TTvlmBrowserToDelphi bridge_;
    UnavailableDevices unavailable_;
    bridge::Mixer* mixer_ = &unavailable_;
    bridge::CdPlayer* cd_ = &unavailable_;
    bool inCall_ = false;
    bool callerGone_ = false;
    std::vector<nlohmann::json> collected_;
};

}  // namespace vlm::shell
