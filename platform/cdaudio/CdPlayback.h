#pragma once
// The CD device's playback: a thread of its own reads the disc's audio sectors and writes them to a
// playback stream of the sound server (44.1 kHz, 16-bit stereo, as the disc holds them). Positions
// are sectors from the start of the disc.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cdaudio/CdAudioDevice.h"

namespace vlm::platform {

struct PlaybackDisc {
    std::filesystem::path source;
    int driver = 0;       // libcdio's driver for the source
    bool device = false;  // a real drive, read with error correction
    std::vector<std::int64_t> starts;
    std::vector<bool> audio;
    std::int64_t leadOut = 0;
};

class CdPlayback {
public:
    using Ended = std::function<void()>;

    CdPlayback() = default;
    ~CdPlayback();
    CdPlayback(const CdPlayback&) = delete;
    CdPlayback& operator=(const CdPlayback&) = delete;

    // A disc to play from now on (stopping what played), or none.
    void load(std::optional<PlaybackDisc> disc);

    CdMode mode();
    std::int64_t position();

    // Plays from `from` (the current position when not given) to `to` (the end of the run of audio
    // tracks `from` is in, when not given, and never past it). `ended` is called once when this play
    // ends, from whichever thread ends it. False with `error` set when it cannot start.
    bool play(std::optional<std::int64_t> from, std::optional<std::int64_t> to, Ended ended,
              std::string& error);
    bool pause(std::string& error);
    bool resume(Ended ended, std::string& error);
    bool stop();
    bool seek(std::int64_t sector, std::string& error);

    // Why the last play ended before its end, empty when it did not.
    std::string failure();

private:
    std::int64_t trackOf(std::int64_t sector) const;  // 0-based index, -1 outside every track
    struct Reader;

    void run();
    bool openStream(std::string& error);
    std::int64_t audibleLocked() const;
    std::int64_t audioRunEnd(std::int64_t sector) const;
    Ended endPlayLocked();
    void startThread();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<PlaybackDisc> disc_;
    unsigned discGeneration_ = 0;
    CdMode mode_ = CdMode::Stopped;
    std::int64_t next_ = 0;   // the next sector to read
    std::int64_t end_ = 0;    // where the play stops
    std::int64_t heard_ = 0;  // the sector heard when `heardAt_` was taken
    std::chrono::steady_clock::time_point heardAt_{};
    unsigned command_ = 0;  // changes with each command that moves or stops the reading
    bool flush_ = false;    // audio already written must be dropped
    Ended ended_;
    std::string failure_;
    void* stream_ = nullptr;  // the sound server's stream, used by the thread only once playing
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace vlm::platform
