#pragma once
// The page bridge in the main window: what pages' window.external reaches, answered through the main
// view's prompt channel, and the work it does on the window, the library and the devices.

#include <memory>
#include <optional>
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

    // The shim the main view gets at document start: members from the interface table, a private mark.
    std::string shimScript() const;
    // A prompt of the main view's page: the reply when it is a bridge call, none otherwise.
    std::optional<std::string> onPrompt(const std::string& message);

    bool inCall() const { return inCall_; }
    // Script for the calling page produced during a call: it goes back with the reply.
    void collect(const std::string& line) { collected_.push_back(line); }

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
    std::string reply(const std::string& request);

    TnavForm& form_;
    std::string mark_;
    bridge::TTvlmBrowserToDelphi bridge_;
    UnavailableDevices unavailable_;
    bridge::Mixer* mixer_ = &unavailable_;
    bridge::CdPlayer* cd_ = &unavailable_;
    bool inCall_ = false;
    std::vector<std::string> collected_;
};

}  // namespace vlm::shell
