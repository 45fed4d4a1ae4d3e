/*
 * Reads and rewrites the desktop's mimeapps.list so the navigator's desktop file heads the
 * default-application list for a disc content type, and takes it back out again. defaultHandlers
 * parses one type's list. withDefaultHandlers produces new text with that list replaced.
 * setHandlers joins the two and writes only when the list changes. becomeDiscHandler writes the
 * desktop file before touching the list, and stopBeingDiscHandler rereads the file afterwards, so
 * the desktop file goes only once neither disc type names it.
 */
#include "platform/desktop/DiscHandlers.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/fs/HostFiles.h"

namespace vlm::platform {
namespace {

// Headers are compared after trimming, so a header with leading or trailing blanks still matches.
constexpr std::string_view kDefaultsGroup = "[Default Applications]";

// Strips blanks, tabs and carriage returns from both ends, so CRLF files parse like LF files; an
// all-blank line gives an empty view.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Splits on line feeds without copying, so the views point into `text`, which must outlive the
// result. A final line break adds no empty line, but inner blank lines stay: "a\n\nb\n" gives "a",
// "", "b". Empty text gives no lines.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        out.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return out;
}

bool isGroupHeader(std::string_view line) {
    return trimmed(line).starts_with('[');
}

// The value of a "key=value" line when its key is `key`.
std::optional<std::string_view> valueFor(std::string_view line, std::string_view key) {
    const auto eq = line.find('=');
    // Only the first '=' splits, and both sides are trimmed: " x-content/video-dvd =
    // a.desktop;b.desktop; " gives "a.desktop;b.desktop;". A line without '=' or with another key
    // gives nothing.
    if (eq == std::string_view::npos || trimmed(line.substr(0, eq)) != key) return std::nullopt;
    return trimmed(line.substr(eq + 1));
}

std::filesystem::path fromEnvironment(const char* variable, const char* underHome) {
    const char* set = std::getenv(variable);
    // Only an absolute value is taken. An unset, empty or relative variable falls back to HOME
    // joined with `underHome`, or to the root when HOME is unset.
    if (set != nullptr && *set == '/') return set;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "/") / underHome;
}

// One argument of an Exec line: quoted, the characters the quoting reserves escaped, then escaped
// again as a desktop-file string.
std::string execArgument(const std::string& argument) {
    // The first pass puts a backslash before each reserved character inside double quotes; the
    // second doubles every backslash, including those just added. A launcher /opt/a$b becomes
    // "/opt/a\$b", then "/opt/a\\$b".
    std::string quoted = "\"";
    for (char c : argument) {
        // The entry is line-based and nothing here escapes a line break, so such a path throws
        // invalid_argument.
        if (c == '\n' || c == '\r') throw std::invalid_argument("a desktop file cannot name " + argument);
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // A percent is doubled, so "50%" becomes "50%%" and is not read as a field code like the
        // trailing %u.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string readIfThere(const std::filesystem::path& file) {
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, reads as empty text, which the
    // parser treats as having no defaults; later read failures come from fs::readWholeFile.
    if (!std::filesystem::exists(file, error)) return {};
    return fs::readWholeFile(file);
}

void setHandlers(const DesktopFolders& folders, std::string_view contentType,
                 const std::vector<std::string>& handlers) {
    const std::string before = readIfThere(folders.mimeApps());
    // When the stored list already equals the wanted one, nothing is written and no folder is
    // created.
    if (defaultHandlers(before, contentType) == handlers) return;
    std::filesystem::create_directories(folders.config);
    fs::writeFileAtomically(folders.mimeApps(), withDefaultHandlers(before, contentType, handlers));
}

std::vector<std::string> withoutOurs(std::vector<std::string> handlers) {
    // Removes every copy of our desktop file name, not only the first, and keeps the other
    // handlers in their order.
    std::erase(handlers, std::string(kDiscHandlerDesktopFile));
    return handlers;
}

}  // namespace

DesktopFolders DesktopFolders::live() {
    return {fromEnvironment("XDG_CONFIG_HOME", ".config"), fromEnvironment("XDG_DATA_HOME", ".local/share")};
}

std::vector<std::string> defaultHandlers(std::string_view mimeApps, std::string_view contentType) {
    std::vector<std::string> handlers;
    bool inDefaults = false;
    for (std::string_view line : lines(mimeApps)) {
        if (isGroupHeader(line)) {
            inDefaults = trimmed(line) == kDefaultsGroup;
        } else if (auto value = inDefaults ? valueFor(line, contentType) : std::nullopt) {
            while (!value->empty()) {
                const auto end = value->find(';');
                const std::string_view item = trimmed(value->substr(0, end));
                // Empty items are dropped, so "a.desktop;;b.desktop;" gives two handlers.
                if (!item.empty()) handlers.emplace_back(item);
                *value = end == std::string_view::npos ? std::string_view{} : value->substr(end + 1);
            }
            // Only the first matching line counts; withDefaultHandlers removes any later ones.
            break;
        }
    }
    return handlers;
}

std::string withDefaultHandlers(std::string_view mimeApps, std::string_view contentType,
                                const std::vector<std::string>& handlers) {
    // Built as "type=a;b;", with a semicolon after every handler. An empty list leaves the entry
    // empty, so the loop below drops the type's lines and writes nothing in their place.
    std::string entry;
    if (!handlers.empty()) {
        entry = std::string(contentType) + "=";
        for (const std::string& handler : handlers) entry += handler + ";";
    }
    std::vector<std::string_view> all = lines(mimeApps);
    std::string out;
    bool inDefaults = false, placed = false, sawDefaults = false;
    std::size_t lastOfDefaults = std::string::npos;  // where in `out` a new entry goes
    for (std::string_view line : all) {
        if (isGroupHeader(line)) {
            inDefaults = trimmed(line) == kDefaultsGroup;
            sawDefaults = sawDefaults || inDefaults;
        } else if (inDefaults && valueFor(line, contentType)) {
            // The first matching line is replaced in place, keeping its position. Later matching
            // lines in any defaults group are skipped, so the result holds at most one line for
            // the type.
            if (!placed && !entry.empty()) out += entry + "\n";
            placed = true;
            continue;
        }
        out += std::string(line) + "\n";
        // Marks the end of the last header or non-blank line of a defaults group. A new entry then
        // lands after the group's content but before blank lines that separate it from the next
        // group.
        if (inDefaults && (isGroupHeader(line) || !trimmed(line).empty())) lastOfDefaults = out.size();
    }
    if (!placed && !entry.empty()) {
        if (sawDefaults) {
            // The header alone has already set lastOfDefaults, so a group without lines still
            // receives the entry right after its header.
            out.insert(lastOfDefaults, entry + "\n");
        } else {
            // Every written line ends with a break, so output not already ending in a blank line
            // gets one before the new group; empty input gets the group alone.
            if (!out.empty() && !out.ends_with("\n\n")) out += "\n";
            out += std::string(kDefaultsGroup) + "\n" + entry + "\n";
        }
    }
    return out;
}

void becomeDiscHandler(const DesktopFolders& folders, std::string_view contentType,
                       const std::filesystem::path& launcher) {
    // MimeType lists both disc types whatever `contentType` is, so a single desktop file serves
    // both types.
    const std::string desktop =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Velmotv navigator\n"
        "Comment=Plays audio CDs and DVDs on the Velmotv navigator\n"
        "Exec=" +
        execArgument(launcher.string()) +
        " %u\n"
        "Icon=velmotv-navigator\n"
        "NoDisplay=true\n"
        "MimeType=" +
        std::string(kAudioCdContent) + ";" + std::string(kDvdContent) + ";\n";
    // The desktop file is written before the list names it.
    std::filesystem::create_directories(folders.desktopFile().parent_path());
    fs::writeFileAtomically(folders.desktopFile(), desktop);
    std::vector<std::string> handlers =
        withoutOurs(defaultHandlers(readIfThere(folders.mimeApps()), contentType));
    // Ours goes first and earlier handlers keep their order behind it:
    // "b.desktop;velmotv-cdlauncher.desktop;" becomes ours followed by b.desktop.
    handlers.insert(handlers.begin(), std::string(kDiscHandlerDesktopFile));
    setHandlers(folders, contentType, handlers);
}

void stopBeingDiscHandler(const DesktopFolders& folders, std::string_view contentType) {
    setHandlers(folders, contentType,
                withoutOurs(defaultHandlers(readIfThere(folders.mimeApps()), contentType)));
    // The file is read again after the update, so both types are checked as now stored. The
    // desktop file stays while either type still names ours, and a failed removal is ignored.
    const std::string now = readIfThere(folders.mimeApps());
    auto namesUs = [&](std::string_view type) {
        return withoutOurs(defaultHandlers(now, type)).size() != defaultHandlers(now, type).size();
    };
    if (!namesUs(kAudioCdContent) && !namesUs(kDvdContent)) {
        std::error_code ignored;
        std::filesystem::remove(folders.desktopFile(), ignored);
    }
}

bool isDiscHandler(const DesktopFolders& folders, std::string_view contentType) {
    const std::vector<std::string> handlers = defaultHandlers(readIfThere(folders.mimeApps()), contentType);
    // Only first place counts; an entry listed behind another handler gives false.
    return !handlers.empty() && handlers.front() == kDiscHandlerDesktopFile;
}

}  // namespace vlm::platform
