/*
 * Measures a video's length with one GStreamer discoverer that the whole process shares. The first
 * call initialises GStreamer and builds the discoverer. Each call checks that the file is regular,
 * turns its path into a URI and asks the discoverer under a mutex, so only one file is probed at a
 * time.
 */
#include "navigator/library/tags/VideoProbe.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <sys/stat.h>

#include <mutex>

namespace vlm::library {

namespace {

// A damaged file must not hold the scan for long.
constexpr GstClockTime kTimeout = 5 * GST_SECOND;

// discoverer stays null when GStreamer fails to initialise or the discoverer cannot be made, and
// every call then answers nothing.
struct Discoverer {
    std::mutex mutex;
    GstDiscoverer* discoverer = nullptr;
    Discoverer() {
        if (!gst_init_check(nullptr, nullptr, nullptr)) return;
        discoverer = gst_discoverer_new(kTimeout, nullptr);
    }
};

Discoverer& shared() {
    static Discoverer* d = new Discoverer;  // lives as long as the process: GStreamer does too
    return *d;
}

}  // namespace

std::optional<double> videoSeconds(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    Discoverer& d = shared();
    if (!d.discoverer) return std::nullopt;
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri) return std::nullopt;
    std::optional<double> seconds;
    {
        // Every probe uses the one shared discoverer, so calls from several threads wait here one
        // after another.
        std::lock_guard lock(d.mutex);
        if (GstDiscovererInfo* info = gst_discoverer_discover_uri(d.discoverer, uri, nullptr)) {
            const GstClockTime duration = gst_discoverer_info_get_duration(info);
            // A zero or unknown duration counts as no answer. For example, 90 * GST_SECOND gives
            // 90.0.
            if (gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK &&
                GST_CLOCK_TIME_IS_VALID(duration) && duration > 0)
                seconds = static_cast<double>(duration) / GST_SECOND;
            g_object_unref(info);
        }
    }
    g_free(uri);
    return seconds;
}

}  // namespace vlm::library
