#pragma once
// The desktop's media controls: MPRIS 2 on the session bus, as org.mpris.MediaPlayer2.velmotv (with an
// ".instance<pid>" of its own when a navigator on another display has the name). Media keys handled
// by the desktop, GNOME's and KDE's media widgets, playerctl and phone remotes that speak MPRIS then
// see what the page plays and drive it.
//
// What plays lives in the page, which says so through window.external (delphi_SYNowPlaying); the
// bus's requests go back to the page's own player functions, the ones the remote's commands call.
// Without a session bus nothing is published, and the trace log says so once.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "navigator/bridge/BridgeHost.h"
#include "platform/Trace.h"

namespace vlm::shell {

inline constexpr const char* kMprisName = "org.mpris.MediaPlayer2.velmotv";

class MprisService {
public:
    struct Host {
        platform::TraceFn trace;
        std::function<void(int code)> command;             // a player command, for the page
        std::function<void(std::int64_t ms)> setPosition;  // in what plays
        std::function<void()> raise;
        std::function<void()> quit;                  // as the window's close button: the page is asked first
        std::function<std::optional<int>()> volume;  // percent, nothing without a sound server
        std::function<void(int percent)> setVolume;
    };
    explicit MprisService(Host host);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // The page's word on what plays.
    void nowPlaying(const bridge::NowPlaying& now);
    // The name owned on the bus; empty until then, or without a bus.
    const std::string& busName() const { return owned_; }

    // The D-Bus object path of the page's name for a title: its bytes kept where the path allows
    // them and written as _XX elsewhere, so that two names never share a path.
    static std::string trackPath(const std::string& track);

private:
    static void onBusAcquired(GDBusConnection* bus, const gchar* name, gpointer self);
    static void onNameAcquired(GDBusConnection* bus, const gchar* name, gpointer self);
    static void onNameLost(GDBusConnection* bus, const gchar* name, gpointer self);
    static void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                         const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                         gpointer self);
    static GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                           const gchar* property, GError** error, gpointer self);
    static gboolean onSet(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                          const gchar* property, GVariant* value, GError** error, gpointer self);

    void playerMethod(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
    GVariant* property(const std::string& name) const;
    GVariant* metadata() const;
    std::int64_t positionUs() const;
    void changed(std::initializer_list<const char*> names);
    void seeked();
    void trace(const std::string& line) const {
        if (host_.trace) host_.trace(line);
    }

    Host host_;
    bridge::NowPlaying now_;
    std::chrono::steady_clock::time_point reportedAt_ = std::chrono::steady_clock::now();
    GDBusConnection* bus_ = nullptr;
    guint owner_ = 0;
    guint objects_[2] = {0, 0};
    std::string owned_;
    bool triedInstance_ = false;
};

}  // namespace vlm::shell
