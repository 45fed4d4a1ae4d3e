#pragma once
// What the page bridge works on: the main window, the library engine, the registry and the devices.

#include <cstdint>
#include <string>

#include "platform/Trace.h"
#include "platform/registry/RegistryStore.h"

namespace vlm::library {
class TVlmmediabib;
}

namespace vlm::bridge {

// The master volume and mute of the system mixer.
class Mixer {
public:
    virtual ~Mixer() = default;
    virtual int GetMasterVolume() = 0;  // percent
    virtual void SetMasterVolume(int percent) = 0;
    virtual void SetMasterMute(bool mute) = 0;
};

// The audio-CD player.
class CdPlayer {
public:
    virtual ~CdPlayer() = default;
    virtual void Play() = 0;
    virtual void NextTrack() = 0;
    virtual void PreviousTrack() = 0;
    virtual void Stop() = 0;
    virtual void PlayTrack(unsigned track) = 0;
    virtual void Pause() = 0;
    virtual void SetCurrentPosition(int milliseconds) = 0;
};

// What the page plays, as it tells the navigator so that the desktop's media controls show it.
struct NowPlaying {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    std::string title, artist, album;
    std::string track;  // the page's own name for what plays, different for each title
    std::string art;    // the address of its picture, when it has one
    std::int64_t lengthMs = 0, positionMs = 0;
    bool canNext = false, canPrevious = false, canSeek = false;
};

class BridgeHost {
public:
    virtual ~BridgeHost() = default;
    virtual platform::TraceFn trace() = 0;
    virtual platform::RegistryStore& registry() = 0;
    virtual library::TVlmmediabib& library() = 0;
    virtual Mixer& mixer() = 0;
    virtual CdPlayer& cdPlayer() = 0;

    virtual std::string version() = 0;
    virtual std::string applicationPath() = 0;
    virtual void showInformation(const std::string& text) = 0;
    virtual void quitNavigator() = 0;  // after the call has returned
    virtual void gotoBanner() = 0;
    virtual void toggleKeyboard() = 0;
    virtual void hitSpace() = 0;
    virtual bool showPopupViews() = 0;
    virtual void closeAllPopupViews() = 0;
    virtual void applicationClosed() = 0;
    virtual void resizeWindow() = 0;
    virtual void maximizeWindow() = 0;
    virtual void minimizeWindow() = 0;
    virtual void startDragWindow() = 0;
    virtual bool screenSaverActive() = 0;
    virtual void setScreenSaverActive(bool on) = 0;
    virtual void nowPlaying(const NowPlaying&) {}
};

}  // namespace vlm::bridge
