/*
 * Plays a disc's audio tracks on a thread of its own, fed by commands from other threads. Each
 * command (load, play, pause, resume, stop, seek) changes the shared state under mutex_, bumps
 * command_ and wakes the thread. run() then reads a few sectors at a time through a Reader and
 * writes them to a PulseAudio simple stream. The heard position is estimated from heard_ and
 * heardAt_ plus the time since, never past next_. Each play's ended callback is taken out under
 * the lock and called only after unlocking.
 */
#include "platform/cdaudio/CdPlayback.h"

#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdio>

#include "platform/audio/SystemMixer.h"
#include "platform/cdaudio/Libcdio.h"

namespace vlm::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t kSectorsPerSecond = 75;
// One raw audio sector: 2352 bytes, which is 588 stereo 16-bit frames, since 44100 / 75 = 588.
constexpr std::size_t kSectorBytes = CDIO_CD_FRAMESIZE_RAW;
// Sectors read and written at a time: 53 ms of audio, short enough for commands to take effect at
// once, long enough to cost nothing.
constexpr std::int64_t kChunkSectors = 4;
// What the server holds ahead of what is heard: a command is heard this much later at most.
constexpr std::uint32_t kAheadBytes = 10 * kSectorBytes;  // 133 ms
// A sector a real drive cannot read is tried this many times before playback gives up.
constexpr int kReadRetries = 5;

// stream_ is kept as void*; this gives the pa_simple pointer back.
pa_simple* asStream(void* stream) {
    return static_cast<pa_simple*>(stream);
}

}  // namespace

// Reads the disc on the playback thread, with its own handle on it.
struct CdPlayback::Reader {
    cdio::CdioHandle cd;
    cdrom_drive_t* drive = nullptr;
    cdrom_paranoia_t* paranoia = nullptr;
    // -1 means unknown, so the next read seeks before reading.
    std::int64_t paranoiaAt = -1;  // the sector error correction reads next

    // Freed in dependency order under the libcdio lock: paranoia uses the drive and the drive uses
    // cd. The no-free close leaves cd for its own handle to destroy.
    ~Reader() {
        cdio::LibcdioCall call;
        if (paranoia) cdio_paranoia_free(paranoia);
        if (drive) cdio_cddap_close_no_free_cdio(drive);
        cd.reset();
    }

    // Fails only when cdio_open fails. A device whose cddap identify or open fails still gets a
    // Reader, with paranoia null, so it is read with plain sector reads.
    static std::unique_ptr<Reader> open(const PlaybackDisc& disc, std::string& error) {
        auto reader = std::make_unique<Reader>();
        cdio::LibcdioCall call;
        reader->cd.reset(cdio_open(disc.source.c_str(), static_cast<driver_id_t>(disc.driver)));
        if (!reader->cd) {
            error = "the disc cannot be read" + call.said();
            return nullptr;
        }
        if (disc.device) {
            // A real drive may read a sector a little wrong or out of place; error correction reads
            // again and lines the pieces up. An image reads exactly what it holds.
            reader->drive = cdio_cddap_identify_cdio(reader->cd.get(), CDDA_MESSAGE_FORGETIT, nullptr);
            if (reader->drive && cdio_cddap_open(reader->drive) == 0) {
                reader->paranoia = cdio_paranoia_init(reader->drive);
                // Full checking with the never-skip flag cleared, so kReadRetries passed to
                // paranoia_read_limited bounds the retries on a bad sector.
                cdio_paranoia_modeset(reader->paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
            }
        }
        return reader;
    }

    // Fills out with count * 2352 bytes. A plain source reads them in one call, while paranoia
    // reads one sector at a time.
    bool read(std::int64_t first, std::int64_t count, std::vector<char>& out, std::string& error) {
        out.resize(static_cast<std::size_t>(count) * kSectorBytes);
        cdio::LibcdioCall call;
        if (!paranoia) {
            if (cdio_read_audio_sectors(cd.get(), out.data(), static_cast<lsn_t>(first),
                                        static_cast<uint32_t>(count)) == DRIVER_OP_SUCCESS)
                return true;
            error = "sector " + std::to_string(first) + " of the disc cannot be read" + call.said();
            return false;
        }
        // Seeks only when this chunk doesn't follow the last one. For example, after reading
        // 100..103, paranoiaAt is 104 and a read from 104 goes on without a seek.
        if (paranoiaAt != first) cdio_paranoia_seek(paranoia, static_cast<int32_t>(first), SEEK_SET);
        for (std::int64_t i = 0; i < count; ++i) {
            const int16_t* sector = cdio_paranoia_read_limited(paranoia, nullptr, kReadRetries);
            if (!sector) {
                // After a failed read the position is unknown, so the next read seeks.
                paranoiaAt = -1;
                error = "sector " + std::to_string(first + i) + " of the disc cannot be read" + call.said();
                return false;
            }
            std::copy_n(reinterpret_cast<const char*>(sector), kSectorBytes,
                        out.data() + static_cast<std::size_t>(i) * kSectorBytes);
        }
        paranoiaAt = first + count;
        return true;
    }
};

// stop() runs first, so the current play's ended callback fires. The stream is freed only after
// join because the thread writes to it.
CdPlayback::~CdPlayback() {
    stop();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (stream_) pa_simple_free(asStream(stream_));
}

// stop() is called before locking because it takes the lock itself and calls the ended callback.
// The new generation makes run() reopen its Reader, and the command bump discards any chunk in
// flight.
void CdPlayback::load(std::optional<PlaybackDisc> disc) {
    stop();
    std::lock_guard lock(mutex_);
    disc_ = std::move(disc);
    ++discGeneration_;
    ++command_;
    mode_ = disc_ ? CdMode::Stopped : CdMode::NotReady;
    // The position starts at the first track, or at 0 with no disc or no tracks.
    heard_ = next_ = end_ = disc_ && !disc_->starts.empty() ? disc_->starts.front() : 0;
}

std::string CdPlayback::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

CdMode CdPlayback::mode() {
    std::lock_guard lock(mutex_);
    return mode_;
}

std::int64_t CdPlayback::position() {
    std::lock_guard lock(mutex_);
    return audibleLocked();
}

// Needs mutex_ held. Example: with heard_ 1000 and 2000 ms since heardAt_, the result is 1000 +
// 150 = 1150, but never past next_, since audio not yet written cannot have been heard.
std::int64_t CdPlayback::audibleLocked() const {
    if (mode_ != CdMode::Playing) return heard_;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - heardAt_).count();
    return std::min(heard_ + since * kSectorsPerSecond / 1000, next_);
}

// Scans from the last track back to the first start at or before the sector. Example: with starts
// {0, 15000} and leadOut 30000, 20000 gives 1, and 30000 or more gives -1.
std::int64_t CdPlayback::trackOf(std::int64_t sector) const {
    if (!disc_) return -1;
    const auto& starts = disc_->starts;
    for (std::size_t i = starts.size(); i-- > 0;) {
        if (sector >= starts[i]) return sector < disc_->leadOut ? static_cast<std::int64_t>(i) : -1;
    }
    return -1;
}

// The sector must lie in a track. Example: with starts {0, 1000, 2000} and audio {true, true,
// false}, sector 500 gives 2000.
std::int64_t CdPlayback::audioRunEnd(std::int64_t sector) const {
    std::size_t t = static_cast<std::size_t>(trackOf(sector));
    while (t + 1 < disc_->starts.size() && disc_->audio[t + 1]) ++t;
    return t + 1 < disc_->starts.size() ? disc_->starts[t + 1] : disc_->leadOut;
}

// Moving the callback out makes it fire at most once. Callers run it after unlocking, so it can
// call back into this object without deadlocking on the non-recursive mutex.
CdPlayback::Ended CdPlayback::endPlayLocked() {
    Ended ended = std::move(ended_);
    ended_ = nullptr;
    return ended;
}

// Made once under the lock and kept, so later plays reuse it.
bool CdPlayback::openStream(std::string& error) {
    if (stream_) return true;
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    pa_buffer_attr attr;
    // -1 asks the server for its default.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = kAheadBytes;
    // Sound starts with the first sectors written, and the server asks for more a chunk at a time.
    attr.prebuf = 2 * kSectorBytes;
    attr.minreq = 2 * kSectorBytes;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int code = 0;
    const std::string name(kCdAudioStreamName);
    pa_simple* stream = pa_simple_new(nullptr, "navigatorvlm", PA_STREAM_PLAYBACK, nullptr, name.c_str(),
                                      &spec, nullptr, &attr, &code);
    if (!stream) {
        error = std::string("the sound server cannot play the disc: ") + pa_strerror(code);
        return false;
    }
    stream_ = stream;
    return true;
}

void CdPlayback::startThread() {
    // Started on the first play only and joined in the destructor.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

bool CdPlayback::play(std::optional<std::int64_t> from, std::optional<std::int64_t> to, Ended ended,
                      std::string& error) {
    Ended replaced;
    {
        std::lock_guard lock(mutex_);
        if (!disc_) {
            error = "no disc is open";
            return false;
        }
        // The start must fall in an audio track, otherwise nothing changes and false is returned.
        const std::int64_t start = from.value_or(audibleLocked());
        const std::int64_t track = trackOf(start);
        if (track < 0 || !disc_->audio[static_cast<std::size_t>(track)]) {
            error = track < 0 ? "sector " + std::to_string(start) + " is not on the disc"
                              : "track " + std::to_string(track + 1) + " is not an audio track";
            return false;
        }
        if (!openStream(error)) return false;
        const std::int64_t runEnd = audioRunEnd(start);
        // The play being replaced ends here, and its callback runs after unlocking.
        replaced = endPlayLocked();
        // A paused stream was already flushed, so only a playing one has queued audio to drop.
        flush_ = mode_ == CdMode::Playing;
        heard_ = next_ = start;
        heardAt_ = Clock::now();
        // Example: with start 500 and runEnd 2000, a to of 5000 gives 2000 and a to of 100 gives
        // 500. An end equal to the start makes run() drain and finish at once.
        end_ = std::clamp(to.value_or(runEnd), start, runEnd);
        mode_ = CdMode::Playing;
        ended_ = std::move(ended);
        failure_.clear();
        ++command_;
        startThread();
    }
    wake_.notify_all();
    if (replaced) replaced();
    return true;
}

bool CdPlayback::pause(std::string& error) {
    Ended ended;
    {
        std::lock_guard lock(mutex_);
        if (!disc_) {
            error = "no disc is open";
            return false;
        }
        // Returns true without doing anything when not playing.
        if (mode_ != CdMode::Playing) return true;
        // Freezes the estimate as the position and drops the queued audio, so the sound stops at
        // once.
        heard_ = next_ = audibleLocked();
        mode_ = CdMode::Paused;
        flush_ = true;
        ++command_;
        ended = endPlayLocked();
    }
    wake_.notify_all();
    if (ended) ended();
    return true;
}

bool CdPlayback::resume(Ended ended, std::string& error) {
    {
        std::lock_guard lock(mutex_);
        // Only a pause leads to Paused, so a disc is open. heardAt_ is reset so the estimate
        // restarts from heard_.
        if (mode_ == CdMode::Playing) return true;
        if (mode_ != CdMode::Paused) {
            error = "the device is not paused";
            return false;
        }
        heardAt_ = Clock::now();
        mode_ = CdMode::Playing;
        ended_ = std::move(ended);
        ++command_;
    }
    wake_.notify_all();
    return true;
}

bool CdPlayback::stop() {
    Ended ended;
    {
        std::lock_guard lock(mutex_);
        // Returns true even when there is nothing to stop.
        if (mode_ != CdMode::Playing && mode_ != CdMode::Paused) return true;
        heard_ = next_ = audibleLocked();
        flush_ = mode_ == CdMode::Playing;
        mode_ = CdMode::Stopped;
        ++command_;
        ended = endPlayLocked();
    }
    wake_.notify_all();
    if (ended) ended();
    return true;
}

bool CdPlayback::seek(std::int64_t sector, std::string& error) {
    {
        std::lock_guard lock(mutex_);
        if (!disc_) {
            error = "no disc is open";
            return false;
        }
        // leadOut itself is accepted as a position.
        if (sector < 0 || sector > disc_->leadOut) {
            error = "sector " + std::to_string(sector) + " is not on the disc";
            return false;
        }
        flush_ = mode_ == CdMode::Playing;
        heard_ = next_ = sector;
        heardAt_ = Clock::now();
        // When stopped, only the position moves. Otherwise the end stays within the new run and
        // never before the sector. Example: with end_ 2000 and a seek to 2500 in a run ending at
        // 4000, the end becomes 2500, so the play ends at once. A non-audio sector also ends the
        // play at once.
        if (mode_ == CdMode::Playing || mode_ == CdMode::Paused) {
            const std::int64_t track = trackOf(sector);
            if (track >= 0 && disc_->audio[static_cast<std::size_t>(track)])
                end_ = std::max(sector, std::min(end_, audioRunEnd(sector)));
            else
                end_ = sector;
        }
        ++command_;
    }
    wake_.notify_all();
    return true;
}

void CdPlayback::run() {
    // The lock is held except around blocking libcdio and PulseAudio calls.
    std::unique_lock lock(mutex_);
    std::unique_ptr<Reader> reader;
    unsigned readerGeneration = 0;
    std::vector<char> audio;
    // Ends the play at `at`, keeping `why` for failure(), and calls the callback unlocked.
    auto finish = [&](std::int64_t at, std::string why = {}) {
        failure_ = std::move(why);
        mode_ = CdMode::Stopped;
        heard_ = next_ = at;
        Ended ended = endPlayLocked();
        lock.unlock();
        if (ended) ended();
        lock.lock();
    };
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || flush_ || mode_ == CdMode::Playing; });
        if (quit_) return;
        pa_simple* stream = asStream(stream_);
        // Flushing comes before anything else. With no stream there is nothing queued to drop.
        if (flush_) {
            flush_ = false;
            if (!stream) continue;
            lock.unlock();
            pa_simple_flush(stream, nullptr);
            lock.lock();
            continue;
        }
        // A command_ that differs after unlocking means the work done meanwhile is stale.
        const unsigned command = command_;
        if (next_ >= end_) {
            // The last of the audio is written: the play ends when it has been heard.
            lock.unlock();
            // Blocks until the written audio has played out. A command arriving meanwhile, such as
            // a seek, keeps this play from finishing.
            pa_simple_drain(stream, nullptr);
            lock.lock();
            if (command_ == command) finish(end_);
            continue;
        }
        std::string error;
        if (!reader || readerGeneration != discGeneration_) {
            // The disc is copied under the lock because load() may replace disc_ while it is being
            // opened.
            const PlaybackDisc disc = *disc_;
            const unsigned generation = discGeneration_;
            lock.unlock();
            reader.reset();
            reader = Reader::open(disc, error);
            lock.lock();
            readerGeneration = generation;
            if (command_ != command) continue;
            if (!reader) {
                finish(next_, error);
                continue;
            }
        }
        const std::int64_t first = next_;
        // Up to 4 sectors, fewer at the end. For example, end_ - first = 2 reads 2.
        const std::int64_t count = std::min(kChunkSectors, end_ - first);
        lock.unlock();
        bool ok = reader->read(first, count, audio, error);
        int code = 0;
        if (ok && pa_simple_write(stream, audio.data(), audio.size(), &code) < 0) {
            ok = false;
            error = std::string("the sound server stopped playing: ") + pa_strerror(code);
        }
        // Microseconds of written audio not yet heard.
        const pa_usec_t latency = ok ? pa_simple_get_latency(stream, nullptr) : 0;
        lock.lock();
        // code is set only when the write fails. The stream is then discarded and the next play
        // opens a new one.
        if (code != 0) {
            pa_simple_free(stream);
            stream_ = nullptr;
        }
        if (command_ != command) continue;  // a command moved or stopped the play meanwhile
        if (!ok) {
            // A disc taken out, a sector that cannot be read or a server gone ends the play where
            // it got to; the next play opens the disc and the stream afresh.
            reader.reset();
            finish(first, error);
            continue;
        }
        next_ = first + count;
        // Example: with next_ 1004 and a latency of 133000 µs, 9 sectors are queued, which gives
        // 995, raised to first = 1000.
        heard_ = std::max<std::int64_t>(
            first, next_ - static_cast<std::int64_t>(latency) * kSectorsPerSecond / 1000000);
        heardAt_ = Clock::now();
    }
}

}  // namespace vlm::platform
