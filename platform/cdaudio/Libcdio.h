#pragma once
// Calls into libcdio, for the parts of the CD device.

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <memory>
#include <mutex>
#include <string>

#include "platform/text/Text.h"

namespace vlm::platform::cdio {

// libcdio's logging is shared by the whole process and not made for two threads at once (it guards
// against re-entry with a plain static flag), and its default handler prints warnings on standard
// output and ends the program on an error message. So every call into libcdio from here is made
// under one lock, with a handler that keeps what libcdio said for our own error texts instead.
inline std::mutex libcdioMutex;
inline std::string* libcdioComplaint = nullptr;  // set only while the lock is held

inline void keepComplaint(cdio_log_level_t level, const char message[]) {
    // A failed check inside libcdio is kept like any other complaint instead of aborting: libcdio
    // carries on after reporting it, and a bad disc image must not end the program.
    if (level < CDIO_LOG_WARN || !libcdioComplaint || !libcdioComplaint->empty() || !message) return;
    // The first complaint says what went wrong; the ones after it ("init failed") only that it did.
    std::string said(message);
    for (char& c : said)
        if (c == '\n' || c == '\r') c = ' ';
    *libcdioComplaint = std::string(text::trim(said));
}

class LibcdioCall {
public:
    LibcdioCall() : lock_(libcdioMutex) {
        static bool handlerSet = false;
        if (!handlerSet) cdio_log_set_handler(keepComplaint), handlerSet = true;
        libcdioComplaint = &complaint_;
    }
    ~LibcdioCall() { libcdioComplaint = nullptr; }
    LibcdioCall(const LibcdioCall&) = delete;
    LibcdioCall& operator=(const LibcdioCall&) = delete;

    // ": <what libcdio said>" to end an error text with, or nothing when it said nothing.
    std::string said() const { return complaint_.empty() ? std::string() : ": " + complaint_; }

private:
    std::lock_guard<std::mutex> lock_;
    std::string complaint_;
};

struct CdioCloser {
    void operator()(CdIo_t* cd) const { cdio_destroy(cd); }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioCloser>;

}  // namespace vlm::platform::cdio
