#pragma once
// Files the pages download. Saving is a person's decision: nothing reaches the disk before they have
// said yes to a question that names the file, its size when known and the site, one question at a
// time; a file larger than the limit the person set is refused, announced or not. A saved file goes
// into the user's download folder, under a name of its own that no page chooses the folder of, never
// into the program's folder; each step is traced.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vlm::shell {

class Downloads {
public:
    using Trace = std::function<void(std::string_view)>;
    struct Question {
        std::string file;                   // the name the file would be saved under
        std::optional<std::uint64_t> size;  // in bytes, when the server says
        std::string site;                   // the host it comes from
    };
    // Puts the question to the person; `answer` is called once, later, with their decision.
    using Ask = std::function<void(const Question&, std::function<void(bool save)> answer)>;

    // `limit` gives the largest file, in bytes, that may be saved (asked when needed: the person may
    // change it meanwhile).
    Downloads(std::filesystem::path programFolder, Trace trace, Ask ask,
              std::function<std::uint64_t()> limit);
    ~Downloads();
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // The user's download folder (XDG), or ~/Downloads when none is set.
    static std::filesystem::path folder();
    // A file name for what the server suggests: no folders, no hidden file, not one already there.
    static std::filesystem::path destinationFor(const std::filesystem::path& folder,
                                                std::string_view suggested);

private:
    struct Waiting {
        WebKitDownload* download;
        std::string suggested;
    };
    static void onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void onReceived(WebKitDownload* download, guint64, gpointer self);
    static void onFinished(WebKitDownload* download, gpointer self);
    static void onFailed(WebKitDownload* download, GError* error, gpointer self);
    void askNext();
    void answered(WebKitDownload* download, const std::string& suggested, bool save);
    void refuse(WebKitDownload* download, const std::string& why);
    void forget(WebKitDownload* download);
    static std::string sourceOf(WebKitDownload* download);

    std::filesystem::path programFolder_;
    Trace trace_;
    Ask ask_;
    std::function<std::uint64_t()> limit_;
    std::set<WebKitDownload*> active_;
    std::set<WebKitDownload*> failed_;
    std::map<WebKitDownload*, std::uint64_t> limits_;  // each one's, as it was when it was asked for
    std::deque<Waiting> waiting_;                      // for the person's answer, in the order they came
    WebKitDownload* asking_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // answers may come after we are gone
};

}  // namespace vlm::shell
