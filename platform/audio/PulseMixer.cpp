/*
 * Drives the PulseAudio server's default output and this program's own playback streams behind the
 * SystemMixer interface. PulseMixer owns a private pa_mainloop that runs only inside its calls:
 * each request starts a server operation and spins that loop until the answer comes or a
 * one-second deadline passes, so every public call returns with its result. Volumes cross between
 * the two-sided mixer scale and the server's per-channel volumes through sides and spread. Streams
 * are sorted into lines by their process id and media name. LineWatch is made on the first
 * KeepNewLinesAt call and lives on the calling thread's GLib main loop with a context of its own,
 * setting new streams as they appear without blocking.
 */
#include <glib.h>
#include <pulse/context.h>
#include <pulse/glib-mainloop.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/volume.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/SystemMixer.h"

namespace vlm::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A call on the mixer must not hold the user interface up when the server is slow or stuck.
constexpr auto kAnswerTime = std::chrono::milliseconds(1000);

// The top of the mixer scale; the server's normal (100%) volume is PA_VOLUME_NORM, and the two
// conversions below rescale between these ends.
constexpr double kMixerFull = 65535.0;

// Rounds to the nearest server step: 65535 becomes PA_VOLUME_NORM (65536), and 0 stays 0.
pa_volume_t toServer(std::uint16_t v) {
    return static_cast<pa_volume_t>(std::lround(v * static_cast<double>(PA_VOLUME_NORM) / kMixerFull));
}

// A server volume above normal, such as a boosted 98304, would scale past 65535, so it is capped
// there before the cast and cannot wrap.
std::uint16_t toMixer(pa_volume_t v) {
    const double scaled = std::round(v * kMixerFull / static_cast<double>(PA_VOLUME_NORM));
    return static_cast<std::uint16_t>(std::min(scaled, kMixerFull));
}

// Sides by channel position; front-centre, mono, LFE and any other position belong to neither
// side, and the callers treat those as both.
bool onLeft(pa_channel_position_t p) {
    switch (p) {
        case PA_CHANNEL_POSITION_FRONT_LEFT:
        case PA_CHANNEL_POSITION_REAR_LEFT:
        case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        case PA_CHANNEL_POSITION_SIDE_LEFT:
        case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
        case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
            return true;
        default:
            return false;
    }
}

bool onRight(pa_channel_position_t p) {
    switch (p) {
        case PA_CHANNEL_POSITION_FRONT_RIGHT:
        case PA_CHANNEL_POSITION_REAR_RIGHT:
        case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        case PA_CHANNEL_POSITION_SIDE_RIGHT:
        case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
        case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
            return true;
        default:
            return false;
    }
}

// The two sides of a volume: the loudest channel on each side; a channel of neither side (mono, the
// centre) counts for both.
ChannelVolumes sides(const pa_cvolume& cv, const pa_channel_map& map) {
    pa_volume_t left = 0, right = 0;
    bool anyLeft = false, anyRight = false;
    // Stops at the shorter of the volume and the map, so a mismatched pair never reads past
    // either. Example: FL 30000, FR 20000 and FC 40000 give left 40000 and right 40000 before
    // conversion, because the centre counts for both sides.
    for (unsigned c = 0; c < cv.channels && c < map.channels; ++c) {
        const pa_channel_position_t p = map.map[c];
        const bool isLeft = onLeft(p), isRight = onRight(p);
        if (isLeft || !isRight) left = std::max(left, cv.values[c]), anyLeft = true;
        if (isRight || !isLeft) right = std::max(right, cv.values[c]), anyRight = true;
    }
    // A map with channels on one side only, such as a lone FR, copies that side across; an empty
    // map leaves both sides at 0.
    if (!anyLeft) left = right;
    if (!anyRight) right = left;
    return {toMixer(left), toMixer(right)};
}

// The inverse of sides: left channels get the left volume, right channels the right one, and any
// other channel the louder of the two, so a mono stream set to 30000/50000 plays at 50000.
pa_cvolume spread(ChannelVolumes v, const pa_channel_map& map) {
    pa_cvolume cv;
    pa_cvolume_init(&cv);
    cv.channels = map.channels;
    for (unsigned c = 0; c < map.channels; ++c) {
        const pa_channel_position_t p = map.map[c];
        const bool isLeft = onLeft(p), isRight = onRight(p);
        cv.values[c] = toServer(isLeft ? v.left : isRight ? v.right : std::max(v.left, v.right));
    }
    return cv;
}

// The parent of a process, 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    // Reads the parent field of /proc/<pid>/stat; a process that is gone or a file that cannot be
    // read gives 0, which ends the walk in ourProcess.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    // The name in parentheses may hold anything; the fields after its last ")" are plain.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) return 0;
    return parent;
}

// This process or one it started (directly or further down).
bool ourProcess(pid_t pid) {
    const pid_t self = getpid();
    // Climbs the parent chain and stops at init (1), at 0 from a failed read, or after 64 steps,
    // so an unreadable chain ends as false rather than looping.
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parentOf(pid))
        if (pid == self) return true;
    return false;
}

// Which of the mixer's lines a playback stream is, when it is one of this program's.
std::optional<MixerLine> lineOf(const pa_sink_input_info& info) {
    // A stream without a process id property is never ours; the text is read with atoi, so a
    // malformed value gives 0, and the walk then returns false.
    const char* pid = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
    if (!pid || !ourProcess(static_cast<pid_t>(std::atoi(pid)))) return std::nullopt;
    const char* name = pa_proplist_gets(info.proplist, PA_PROP_MEDIA_NAME);
    // Only a stream from this very process, not from a child, that carries exactly that media name
    // is the CD line; every other stream of ours, web views' media included, is wave-out.
    const bool cd = name && name == kCdAudioStreamName && static_cast<pid_t>(std::atoi(pid)) == getpid();
    return cd ? MixerLine::CompactDisc : MixerLine::WaveOut;
}

// Hears the server announce new playback streams and sets this program's to the volumes kept for
// their line. It runs in the GLib main loop, never waiting on the server, and connects again a few
// seconds after the server went away.
class LineWatch {
public:
    explicit LineWatch(pa_glib_mainloop* loop) : loop_(loop) {}
    // Pending sources are removed first, because their callbacks take this object as user data and
    // must not fire after it is gone.
    ~LineWatch() {
        for (guint source : {retry_, drop_})
            if (source) g_source_remove(source);
        disconnect();
    }
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    // A later call for the same line overwrites the kept volume. A pending retry connects on its
    // own, so a connection starts here only when there is neither a context nor a retry.
    void keep(MixerLine line, ChannelVolumes volumes) {
        kept_[line] = volumes;
        if (!context_ && !retry_) connect();
    }

private:
    void connect() {
        context_ = pa_context_new(pa_glib_mainloop_get_api(loop_), "navigatorvlm-lines");
        if (!context_) {
            retryLater();
            return;
        }
        pa_context_set_state_callback(
            context_, [](pa_context* c, void* self) { static_cast<LineWatch*>(self)->stateChanged(c); },
            this);
        pa_context_set_subscribe_callback(
            context_,
            [](pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
                // Only the creation of a playback stream matters here; changes, removals and
                // events of other facilities are ignored.
                const bool newStream =
                    (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT &&
                    (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_NEW;
                if (!newStream) return;
                // The reference to the query is dropped at once, and the answer arrives later
                // through the main loop and goes to appeared. The closing call, with eol set,
                // carries no info and is skipped.
                if (pa_operation* op = pa_context_get_sink_input_info(
                        c, index,
                        [](pa_context* context, const pa_sink_input_info* info, int eol, void* watch) {
                            if (!eol && info) static_cast<LineWatch*>(watch)->appeared(context, *info);
                        },
                        self))
                    pa_operation_unref(op);
            },
            this);
        // A connection that fails to start still needs its context let go and retried, and
        // dropLater does that from the main loop.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) dropLater();
    }

    void stateChanged(pa_context* c) {
        const pa_context_state_t state = pa_context_get_state(c);
        if (state == PA_CONTEXT_READY) {
            // The subscription is made only once the context is ready; each fresh context after a
            // reconnect subscribes again here.
            if (pa_operation* op = pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))
                pa_operation_unref(op);
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            // The context has failed or terminated, and it is not freed inside its own callback,
            // so the drop is put off to the main loop.
            dropLater();
        }
    }

    // A failed context is let go from the main loop, never from inside the library's own call, and
    // tried again a few seconds later. Each step has one source at most, so that none outlives this.
    void dropLater() {
        if (drop_) return;
        drop_ = g_idle_add(
            +[](gpointer self) -> gboolean {
                auto* watch = static_cast<LineWatch*>(self);
                // Cleared first, so a drop requested later in the retry cycle can be scheduled
                // again.
                watch->drop_ = 0;
                watch->disconnect();
                watch->retryLater();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    void retryLater() {
        if (retry_) return;
        // Three seconds between attempts; while retry_ is nonzero, keep() also holds off from
        // connecting alongside it.
        retry_ = g_timeout_add_seconds(
            3,
            +[](gpointer self) -> gboolean {
                auto* watch = static_cast<LineWatch*>(self);
                watch->retry_ = 0;
                watch->connect();
                return G_SOURCE_REMOVE;
            },
            this);
    }

    void appeared(pa_context* c, const pa_sink_input_info& info) {
        const std::optional<MixerLine> line = lineOf(info);
        if (!line) return;
        // A stream whose line has no kept volume yet is left as the server set it.
        const auto kept = kept_.find(*line);
        if (kept == kept_.end()) return;
        // The volume is spread over the stream's own channel map, which may differ from the
        // output's.
        const pa_cvolume cv = spread(kept->second, info.channel_map);
        if (pa_operation* op = pa_context_set_sink_input_volume(c, info.index, &cv, nullptr, nullptr))
            pa_operation_unref(op);
    }

    void disconnect() {
        if (!context_) return;
        // Callbacks are cleared before disconnecting, so the change to the terminated state does
        // not reach stateChanged and schedule another drop and retry.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    pa_glib_mainloop* loop_;
    pa_context* context_ = nullptr;
    guint retry_ = 0, drop_ = 0;
    std::map<MixerLine, ChannelVolumes> kept_;
};

// What defaultSink reads; found stays false when the server ends its answer without giving a sink.
struct SinkState {
    bool found = false;
    pa_cvolume volume{};
    pa_channel_map map{};
    bool muted = false;
};

// One of this program's playback streams as SetLineVolume lists it, with its map kept for
// spreading.
struct Line {
    std::uint32_t index = 0;
    pa_channel_map map{};
    MixerLine type = MixerLine::WaveOut;
};

class PulseMixer final : public SystemMixer {
public:
    // A private loop that only runUntil drives, so answers are handled on the calling thread
    // during a call.
    PulseMixer() : loop_(pa_mainloop_new()) {}
    ~PulseMixer() override {
        // The order matters: the watch's context runs on glibLoop_, so the watch goes before that
        // loop is freed, and this object's context goes before the loop it was made on.
        watch_.reset();
        if (glibLoop_) pa_glib_mainloop_free(glibLoop_);
        disconnect();
        pa_mainloop_free(loop_);
    }
    PulseMixer(const PulseMixer&) = delete;
    PulseMixer& operator=(const PulseMixer&) = delete;

    std::optional<ChannelVolumes> DestinationVolume() override {
        const std::optional<SinkState> sink = defaultSink();
        if (!sink) return std::nullopt;
        return sides(sink->volume, sink->map);
    }

    std::optional<bool> DestinationMuted() override {
        const std::optional<SinkState> sink = defaultSink();
        if (!sink) return std::nullopt;
        return sink->muted;
    }

    bool SetDestinationVolume(ChannelVolumes volumes) override {
        // The sink is read first for its channel map, so the volume is spread over the output's
        // actual channels.
        const std::optional<SinkState> sink = defaultSink();
        if (!sink) return false;
        const pa_cvolume cv = spread(volumes, sink->map);
        return succeeds([&](pa_context_success_cb_t done, void* result) {
            return pa_context_set_sink_volume_by_name(context_, "@DEFAULT_SINK@", &cv, done, result);
        });
    }

    bool SetDestinationMute(bool on) override {
        if (!connected()) return false;
        return succeeds([&](pa_context_success_cb_t done, void* result) {
            return pa_context_set_sink_mute_by_name(context_, "@DEFAULT_SINK@", on ? 1 : 0, done, result);
        });
    }

    bool SetLineVolume(MixerLine line, ChannelVolumes volumes) override {
        if (!connected()) return false;
        std::vector<Line> lines;
        bool listed = false;
        struct Listing {
            std::vector<Line>* lines;
            bool* done;
        } listing{&lines, &listed};
        // Lists every playback stream on the server and keeps only this program's, tagged with
        // their line.
        pa_operation* op = pa_context_get_sink_input_info_list(
            context_,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                auto* l = static_cast<Listing*>(data);
                if (eol) {
                    *l->done = true;
                    return;
                }
                if (!info) return;
                if (const std::optional<MixerLine> type = lineOf(*info))
                    l->lines->push_back({info->index, info->channel_map, *type});
            },
            &listing);
        // listed is set by the end-of-list call; without it the list may be partial, so nothing is
        // set.
        if (!finish(op, [&] { return listed; })) return false;
        bool all = true;
        for (const Line& l : lines) {
            if (l.type != line) continue;
            const pa_cvolume cv = spread(volumes, l.map);
            // succeeds is evaluated before && all, so every matching stream is still tried after
            // one fails; with no matching stream the result stays true.
            all = succeeds([&](pa_context_success_cb_t done, void* result) {
                      return pa_context_set_sink_input_volume(context_, l.index, &cv, done, result);
                  }) &&
                  all;
        }
        return all;
    }

    void KeepNewLinesAt(MixerLine line, ChannelVolumes volumes) override {
        if (!watch_) {
            // The GLib adapter and the watch are made once, on the asking thread's default main
            // context; later calls only add or change kept volumes.
            glibLoop_ = pa_glib_mainloop_new(g_main_context_get_thread_default());
            watch_ = std::make_unique<LineWatch>(glibLoop_);
        }
        watch_->keep(line, volumes);
    }

private:
    // Connected to the server, connecting again when it went away since.
    bool connected() {
        // A context that is connecting, failed or terminated is torn down and a fresh one is made,
        // waiting up to kAnswerTime for it to become ready or fail.
        if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
        disconnect();
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "navigatorvlm");
        if (!context_) return false;
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            disconnect();
            return false;
        }
        const bool ready = runUntil([this] {
            const pa_context_state_t s = pa_context_get_state(context_);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        });
        if (ready && pa_context_get_state(context_) == PA_CONTEXT_READY) return true;
        disconnect();
        return false;
    }

    void disconnect() {
        if (!context_) return;
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    // Runs the server's answers until `done`, for a moment at most.
    bool runUntil(const std::function<bool()>& done) {
        // One deadline covers the whole wait, not each pass, so many small answers cannot stretch
        // it past a second.
        const Clock::time_point deadline = Clock::now() + kAnswerTime;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            // The poll timeout is the time left, in microseconds; an error in any step of the loop
            // ends the wait as a failure.
            if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

    // Waits on an operation and drops its reference in every case; only a state where done() holds
    // gives true, so a finished operation or a failed context without the awaited answer gives
    // false.
    bool finish(pa_operation* op, const std::function<bool()>& done) {
        if (!op) return false;
        const bool answered = runUntil([&] {
            return done() || pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
                   !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
        });
        // Cancelling an unanswered operation keeps its callback from running later and writing
        // into the caller's stack variables.
        if (!answered) pa_operation_cancel(op);
        pa_operation_unref(op);
        if (!answered || !done()) {
            // A server that stopped answering is asked afresh next time.
            if (!answered) disconnect();
            return false;
        }
        return true;
    }

    template <class Start>
    bool succeeds(Start start) {
        // Lives on the stack for this call only; finish cancels the operation before returning
        // when no answer has come.
        struct Result {
            bool answered = false;
            bool ok = false;
        } result;
        pa_operation* op = start(
            [](pa_context*, int success, void* data) {
                auto* r = static_cast<Result*>(data);
                r->answered = true;
                r->ok = success != 0;
            },
            &result);
        // True only when the server both answered and reported success.
        return finish(op, [&] { return result.answered; }) && result.ok;
    }

    // The default output as it is now: another program or a headset plugged in may have changed it.
    std::optional<SinkState> defaultSink() {
        if (!connected()) return std::nullopt;
        struct Reading {
            SinkState sink;
            bool done = false;
        } reading;
        pa_operation* op = pa_context_get_sink_info_by_name(
            context_, "@DEFAULT_SINK@",
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                auto* r = static_cast<Reading*>(data);
                if (eol) {
                    r->done = true;
                    return;
                }
                if (!info) return;
                r->sink = {true, info->volume, info->channel_map, info->mute != 0};
            },
            &reading);
        // A timeout, a dropped context or an answer without a sink all give nothing.
        if (!finish(op, [&] { return reading.done; }) || !reading.sink.found) return std::nullopt;
        return reading.sink;
    }

    pa_mainloop* loop_;
    pa_context* context_ = nullptr;
    pa_glib_mainloop* glibLoop_ = nullptr;
    std::unique_ptr<LineWatch> watch_;
};

}  // namespace

// Construction connects to nothing; the first call that needs the server makes the connection.
std::unique_ptr<SystemMixer> makePulseMixer() {
    return std::make_unique<PulseMixer>();
}

}  // namespace vlm::platform
