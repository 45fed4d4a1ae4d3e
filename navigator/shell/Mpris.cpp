/*
 * Publishes the navigator as an MPRIS player on the session bus and passes the desktop's requests
 * to the Host callbacks. The constructor checks for a bus and asks for the well-known name;
 * onBusAcquired registers both interfaces at kPath, onNameAcquired records the name in owned_, and
 * onNameLost falls back once to a per-process instance name. Method calls arrive through onMethod
 * and playerMethod and become command codes, positions or volumes, while onGet answers from now_.
 * nowPlaying stores the page's report and its time, then emits PropertiesChanged for what changed
 * and Seeked on a jump. Both signals wait until a connection and a name are held.
 */
#include "navigator/shell/Mpris.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/x11/NavigatorMessages.h"

namespace vlm::shell {

namespace {

using enum navigatorwindow::Command;
using Status = bridge::NowPlaying::Status;

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
// The track id given for an empty track name.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// A position that moved this much more than the time since the page's last word is a jump: the
// desktop is told (the Seeked signal), as it does not ask for positions on its own.
constexpr std::int64_t kJumpUs = 1'500'000;

// The order of the two interfaces matters: onBusAcquired registers interfaces[0] and interfaces[1]
// by index.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

GDBusNodeInfo* introspection() {
    // Parsed on the first call and kept for the life of the program; a failed parse yields
    // nullptr, which the constructor checks before publishing.
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return info;
}

// The bus carries UTF-8 only; a page's text is made so rather than refused.
GVariant* text(const std::string& s) {
    // Invalid byte sequences are replaced rather than rejected; g_variant_new_string copies the
    // result, so the temporary is freed at once.
    gchar* valid = g_utf8_make_valid(s.c_str(), static_cast<gssize>(s.size()));
    GVariant* v = g_variant_new_string(valid);
    g_free(valid);
    return v;
}

// The addresses a desktop may fetch a picture from; anything else (the navigator's own media scheme,
// script) means nothing outside the page.
bool fetchableArt(const std::string& url) {
    return url.rfind("file:///", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

// Any status other than Playing or Paused is reported as Stopped.
const char* statusName(Status status) {
    switch (status) {
        case Status::Playing:
            return "Playing";
        case Status::Paused:
            return "Paused";
        default:
            return "Stopped";
    }
}

// Whether the session has a bus to publish on. Without one GIO would start a bus of its own for the
// display (dbus-launch), which outlives the program and which no desktop watches.
bool sessionBusThere() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // The error_code form of exists returns false on a filesystem error instead of throwing.
    return runtime != nullptr && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace

MprisService::MprisService(Host host) : host_(std::move(host)) {
    // With owner_ left at 0 and bus_ null, the destructor has nothing to release.
    if (!sessionBusThere() || introspection() == nullptr) {
        trace("TnavForm.Mpris : no session bus, the desktop's media controls do not see the navigator");
        return;
    }
    // DO_NOT_QUEUE makes a name already held elsewhere end in onNameLost instead of waiting in a
    // queue; `this` is the user data of every callback.
    owner_ = g_bus_own_name(G_BUS_TYPE_SESSION, kMprisName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                            &onBusAcquired, &onNameAcquired, &onNameLost, this, nullptr);
}

MprisService::~MprisService() {
    // Objects are unregistered before the name is released, and the connection reference taken in
    // onBusAcquired is dropped last.
    if (bus_ != nullptr)
        for (guint id : objects_)
            if (id != 0) g_dbus_connection_unregister_object(bus_, id);
    if (owner_ != 0) g_bus_unown_name(owner_);
    if (bus_ != nullptr) g_object_unref(bus_);
}

std::string MprisService::trackPath(const std::string& track) {
    if (track.empty()) return kNoTrack;
    std::string path = "/org/velmotv/track/";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // ASCII letters and digits are kept and every other byte becomes '_' plus two hex digits: "a
    // b" gives ".../a_20b". '_' itself becomes _5F, so an escape never reads like a literal
    // underscore.
    for (unsigned char c : track) {
        if (std::isalnum(c) != 0 && c < 0x80) {
            path += static_cast<char>(c);
        } else {
            path += '_';
            path += kHex[c >> 4];
            path += kHex[c & 15];
        }
    }
    return path;
}

void MprisService::onBusAcquired(GDBusConnection* bus, const gchar*, gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    if (service->bus_ != nullptr) return;  // the instance name, on the same connection
    service->bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
    // The session's shared connection ends the whole program when the bus goes away; the navigator
    // only stops being seen by the desktop.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    static const GDBusInterfaceVTable vtable = {&onMethod, &onGet, &onSet, {}};
    // The ids are kept in objects_ so that the destructor can unregister them.
    for (int i = 0; i < 2; ++i)
        service->objects_[i] = g_dbus_connection_register_object(bus, kPath, introspection()->interfaces[i],
                                                                 &vtable, self, nullptr, nullptr);
}

void MprisService::onNameAcquired(GDBusConnection*, const gchar* name, gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    // A non-empty owned_ is what lets changed() and seeked() emit.
    service->owned_ = name;
    service->trace(std::string("TnavForm.Mpris : published as ") + name);
}

void MprisService::onNameLost(GDBusConnection* bus, const gchar*, gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    service->owned_.clear();
    // A null connection means the bus could not be reached at all, so no fallback name is tried.
    if (bus == nullptr) {
        service->trace("TnavForm.Mpris : the session bus does not answer");
        return;
    }
    // Another navigator (on another display) has the name: this one takes a name of its own, as
    // players that run more than once do.
    if (service->triedInstance_) return;
    service->triedInstance_ = true;
    // For pid 4242 this is "org.mpris.MediaPlayer2.velmotv.instance4242"; triedInstance_ limits
    // the fallback to one attempt.
    const std::string instance = std::string(kMprisName) + ".instance" + std::to_string(getpid());
    // The first request is released before owner_ is replaced, so the destructor releases only the
    // current one.
    g_bus_unown_name(service->owner_);
    service->owner_ = g_bus_own_name_on_connection(bus, instance.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                   &onNameAcquired, nullptr, self, nullptr);
}

void MprisService::onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                            gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    const std::string name = method;
    service->trace("TnavForm.Mpris : " + name);
    // Player calls are answered inside playerMethod; calls on the root interface are Raise and
    // Quit.
    if (std::string_view(interface) == kPlayer) return service->playerMethod(name, parameters, invocation);
    // Answered before the window goes: the caller is not left waiting on a program that is closing.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "Raise" && service->host_.raise) service->host_.raise();
    if (name == "Quit" && service->host_.quit) service->host_.quit();
}

void MprisService::playerMethod(const std::string& method, GVariant* parameters,
                                GDBusMethodInvocation* invocation) {
    if (method == "OpenUri") {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                   "The navigator plays what its pages choose");
        return;
    }
    // Every player method but OpenUri gets an empty success reply before it acts, including
    // requests that are then ignored.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // now_ changes only when the page reports, so the status stays the same across any command
    // sent here.
    const Status status = now_.status;
    const auto command = [&](int code) {
        if (host_.command) host_.command(code);
    };
    // PlayPause sends PLAY from Stopped and the toggling PAUSE otherwise; Play, Pause and Stop
    // send nothing when they would not change the status.
    if (method == "PlayPause")
        command(status == Status::Stopped ? MSG_VLM_LM_PLAY : MSG_VLM_LM_PAUSE);
    else if (method == "Play" && status != Status::Playing)
        command(MSG_VLM_LM_PLAY);
    else if (method == "Pause" && status == Status::Playing)
        command(MSG_VLM_LM_PAUSE);  // the page's pause toggles
    else if (method == "Stop" && status != Status::Stopped)
        command(MSG_VLM_LM_STOP);
    else if (method == "Next" && now_.canNext)
        command(MSG_VLM_LM_NEXTTRACK);
    else if (method == "Previous" && now_.canPrevious)
        command(MSG_VLM_LM_PREVTRACK);
    else if ((method == "Seek" || method == "SetPosition") && now_.canSeek && status != Status::Stopped) {
        std::int64_t to = 0;
        if (method == "Seek") {
            gint64 offset = 0;
            g_variant_get(parameters, "(x)", &offset);
            // Seek's offset is in microseconds from the estimated position, and a result below 0
            // becomes 0: at 10 s, an offset of -15 000 000 gives 0.
            to = std::max<std::int64_t>(0, positionUs() + offset);
            // Past the end is the next title, as the desktop expects.
            if (now_.lengthMs > 0 && to > now_.lengthMs * 1000) {
                if (now_.canNext) command(MSG_VLM_LM_NEXTTRACK);
                return;
            }
        } else {
            const gchar* track = nullptr;
            gint64 at = 0;
            // "&o" borrows the path from parameters instead of copying it, so track is valid only
            // while parameters lives.
            g_variant_get(parameters, "(&ox)", &track, &at);
            // A position for a title that no longer plays, or outside it, is no request.
            if (track != trackPath(now_.track) || at < 0 || (now_.lengthMs > 0 && at > now_.lengthMs * 1000))
                return;
            to = at;
        }
        // Microseconds become milliseconds by integer division: 12 345 678 µs sets 12 345 ms.
        if (host_.setPosition) host_.setPosition(to / 1000);
    }
}

GVariant* MprisService::onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* property, GError**, gpointer self) {
    // Returns nullptr for a property name that property() does not know.
    return static_cast<MprisService*>(self)->property(property);
}

gboolean MprisService::onSet(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* property, GVariant* value, GError**, gpointer self) {
    auto* service = static_cast<MprisService*>(self);
    if (std::string_view(property) == "Volume" && service->host_.setVolume) {
        // The 0 to 1 value is clamped and rounded half up to a percent, so 0.456 becomes 46;
        // changed() then reads the host's actual volume back.
        const double v = std::clamp(g_variant_get_double(value), 0.0, 1.0);
        service->host_.setVolume(static_cast<int>(v * 100 + 0.5));
        service->changed({"Volume"});
    }
    // Every other property, including Rate, is accepted but has no effect.
    return TRUE;  // the rate stays 1: the page plays at its pace
}

std::int64_t MprisService::positionUs() const {
    // The estimate is the last reported position plus the time since reportedAt_ while playing: 30
    // 000 ms reported 2.5 s ago gives 32 500 000 µs, capped at the length when one is known.
    std::int64_t us = now_.positionMs * 1000;
    if (now_.status == Status::Playing)
        us += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                    reportedAt_)
                  .count();
    if (now_.lengthMs > 0) us = std::min(us, now_.lengthMs * 1000);
    return now_.status == Status::Stopped ? 0 : us;
}

GVariant* MprisService::metadata() const {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    // When stopped, the dictionary is empty, with no track id.
    if (now_.status == Status::Stopped) return g_variant_builder_end(&b);
    g_variant_builder_add(&b, "{sv}", "mpris:trackid",
                          g_variant_new_object_path(trackPath(now_.track).c_str()));
    if (now_.lengthMs > 0)
        g_variant_builder_add(&b, "{sv}", "mpris:length", g_variant_new_int64(now_.lengthMs * 1000));
    if (!now_.title.empty()) g_variant_builder_add(&b, "{sv}", "xesam:title", text(now_.title));
    if (!now_.artist.empty()) {
        GVariant* artist = text(now_.artist);
        // xesam:artist is a list, so the single artist is wrapped in a one-element array.
        g_variant_builder_add(&b, "{sv}", "xesam:artist",
                              g_variant_new_array(G_VARIANT_TYPE_STRING, &artist, 1));
    }
    if (!now_.album.empty()) g_variant_builder_add(&b, "{sv}", "xesam:album", text(now_.album));
    if (fetchableArt(now_.art)) g_variant_builder_add(&b, "{sv}", "mpris:artUrl", text(now_.art));
    return g_variant_builder_end(&b);
}

GVariant* MprisService::property(const std::string& name) const {
    const bool active = now_.status != Status::Stopped;
    // These abilities are fixed; the ones below report false while nothing plays.
    if (name == "CanQuit" || name == "CanRaise" || name == "CanControl" || name == "CanPlay")
        return g_variant_new_boolean(TRUE);
    if (name == "HasTrackList") return g_variant_new_boolean(FALSE);
    if (name == "Identity") return g_variant_new_string("VelmoTV");
    if (name == "DesktopEntry") return g_variant_new_string("navigatorvlm");
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return g_variant_new_strv(nullptr, 0);
    if (name == "PlaybackStatus") return g_variant_new_string(statusName(now_.status));
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate") return g_variant_new_double(1.0);
    if (name == "Metadata") return metadata();
    if (name == "Position") return g_variant_new_int64(positionUs());
    if (name == "Volume") {
        const std::optional<int> percent = host_.volume ? host_.volume() : std::nullopt;
        // Without a volume callback, or without a value from it, the volume reads as 0.0.
        return g_variant_new_double(percent ? *percent / 100.0 : 0.0);
    }
    if (name == "CanGoNext") return g_variant_new_boolean(active && now_.canNext);
    if (name == "CanGoPrevious") return g_variant_new_boolean(active && now_.canPrevious);
    if (name == "CanPause") return g_variant_new_boolean(active);
    if (name == "CanSeek") return g_variant_new_boolean(active && now_.canSeek);
    // An unknown name gives nullptr, which changed() skips.
    return nullptr;
}

void MprisService::nowPlaying(const bridge::NowPlaying& now) {
    // Computed from the previous report before now_ is overwritten, as the position that report
    // predicts for now.
    const std::int64_t expected = positionUs();
    // A report that is Stopped never counts as the same track, so stopping sends no Seeked.
    const bool sameTrack = now.track == now_.track && now.status != Status::Stopped;
    const bool statusChanged = now.status != now_.status;
    const bool metadataChanged = statusChanged || now.track != now_.track || now.title != now_.title ||
                                 now.artist != now_.artist || now.album != now_.album ||
                                 now.lengthMs != now_.lengthMs || now.art != now_.art;
    const bool abilitiesChanged = statusChanged || now.canNext != now_.canNext ||
                                  now.canPrevious != now_.canPrevious || now.canSeek != now_.canSeek;
    now_ = now;
    // Resetting the time makes positionUs count from this report.
    reportedAt_ = std::chrono::steady_clock::now();
    if (statusChanged) changed({"PlaybackStatus", "CanPause"});
    if (metadataChanged) changed({"Metadata"});
    if (abilitiesChanged) changed({"CanGoNext", "CanGoPrevious", "CanSeek"});
    // Predicted 40 s with the page reporting 100 s is a 60 s difference, above kJumpUs, so Seeked
    // is sent.
    if (sameTrack && std::abs(positionUs() - expected) > kJumpUs) seeked();
}

void MprisService::changed(std::initializer_list<const char*> names) {
    // Nothing is emitted before the name is owned.
    if (bus_ == nullptr || owned_.empty()) return;
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    for (const char* name : names)
        if (GVariant* value = property(name)) g_variant_builder_add(&props, "{sv}", name, value);
    g_dbus_connection_emit_signal(
        bus_, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(sa{sv}@as)", kPlayer, &props, g_variant_new_strv(nullptr, 0)), nullptr);
}

void MprisService::seeked() {
    if (bus_ == nullptr || owned_.empty()) return;
    // Seeked carries the new position in microseconds, the same estimate that Position returns.
    g_dbus_connection_emit_signal(bus_, nullptr, kPath, kPlayer, "Seeked", g_variant_new("(x)", positionUs()),
                                  nullptr);
}

}  // namespace vlm::shell
