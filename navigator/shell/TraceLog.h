#pragma once
// The shared trace log: numbered, time-stamped lines kept for the log window and, by default, appended
// to a file one open/write/close at a time, so that the file is complete whenever the program stops.

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/DriveMap.h"

namespace vlm::shell {

class TraceLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TraceLog {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr std::string_view kDefaultFileName = "c:\\zuzorizidudoduvo.log";
    static constexpr std::string_view kSaveFailedMessage = "impossible de sauvegarder le contenu du memo";

    explicit TraceLog(const platform::DriveMap& drives, Clock clock = std::chrono::system_clock::now);

    bool logOn() const { return logOn_; }
    void setLogOn(bool on) { logOn_ = on; }
    bool saveToDisk() const { return saveToDisk_; }
    void setSaveToDisk(bool on) { saveToDisk_ = on; }
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string windowsPath) { fileName_ = std::move(windowsPath); }

    // At start-up: numbering from 1, the previous run's file deleted, an empty one created when logging
    // is on. Never fails: a file that cannot be made shows up at the first line written.
    void create();

    // Writes one trace line. Throws TraceLogError when the file exists but cannot be opened for
    // appending (or cannot be created): the operation that traced must learn of it.
    void LogWrite(std::string_view text);

    // "Effacer": the lines go, numbering restarts; the file keeps what it has.
    void clear();
    // "Save": the file is replaced by the lines kept. Throws TraceLogError(kSaveFailedMessage).
    void save() const;

    const std::vector<std::string>& lines() const { return lines_; }
    std::int32_t lineCounter() const { return lineCounter_; }
    // The log window shows each line as it is added.
    void setLineListener(std::function<void(const std::string&)> listener) {
        listener_ = std::move(listener);
    }

    std::string formatLine(std::string_view text) const;

private:
    std::filesystem::path hostFile() const;

    const platform::DriveMap& drives_;
    Clock clock_;
    bool logOn_ = false;
    bool saveToDisk_ = true;
    std::string fileName_{kDefaultFileName};
    std::int32_t lineCounter_ = 1;
    std::vector<std::string> lines_;
    std::function<void(const std::string&)> listener_;
};

}  // namespace vlm::shell
