#pragma once
// Records what the tests' sound server plays: the monitor of its null sink, 44.1 kHz 16-bit stereo,
// from the moment the recorder is made until it is stopped.

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace vlm::test {

class SinkRecorder {
public:
    SinkRecorder() {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = 4 * 441;  // 10 ms: what is heard reaches the recording at once
        int code = 0;
        stream_ = pa_simple_new(nullptr, "navigatorvlm-tests", PA_STREAM_RECORD, "vlm_null.monitor",
                                "recording", &spec, nullptr, &attr, &code);
        if (!stream_)
            throw std::runtime_error(std::string("cannot record the sound server: ") + pa_strerror(code));
        thread_ = std::thread([this] {
            char chunk[4 * 441];
            while (!stop_) {
                if (pa_simple_read(stream_, chunk, sizeof chunk, nullptr) < 0) break;
                std::lock_guard lock(mutex_);
                recorded_.append(chunk, sizeof chunk);
            }
        });
        // Recording only once the server delivers: what plays from now on is all in it.
        for (int i = 0; i < 400 && recordedBytes() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::size_t recordedBytes() {
        std::lock_guard lock(mutex_);
        return recorded_.size();
    }
    ~SinkRecorder() {
        stop();
        pa_simple_free(stream_);
    }
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::string recorded() {
        std::lock_guard lock(mutex_);
        return recorded_;
    }

    // Bytes recorded up to the first one that is not silence, nothing while all is silent.
    std::optional<std::size_t> firstSound() {
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(recorded_.begin(), recorded_.end(), [](char c) { return c != 0; });
        if (it == recorded_.end()) return std::nullopt;
        return static_cast<std::size_t>(it - recorded_.begin());
    }

private:
    pa_simple* stream_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::string recorded_;
};

// Where `needle` first occurs in `haystack`, on a sample-frame boundary of the recording.
inline std::optional<std::size_t> findAudio(const std::string& haystack, const std::string& needle) {
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        if (at % 4 == 0) return at;
    return std::nullopt;
}

}  // namespace vlm::test
