#include "navigator/web/MediaScheme.h"

#include "navigator/web/Thumbnails.h"
#include "platform/text/Text.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace vlm::web {

namespace {

namespace fsys = std::filesystem;

// A bounded range is read at most this far at once; the player asks again for the rest.
constexpr std::int64_t kMostAtOnce = 8 * 1024 * 1024;

// One server for the process: WebKit takes a scheme once per context, windows come and go.
struct Server {
    const platform::DriveMap* drives = nullptr;
    std::function<std::optional<MediaDocument>(WebKitWebView*)> trustedDocument;
    EmbeddedPicture embedded;
};

Server& server() {
    static Server the;
    return the;
}

void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& why) {
    GError* error = g_error_new_literal(G_IO_ERROR, code, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

const char* contentType(const fsys::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    static const std::pair<const char*, const char*> kTypes[] = {
        {".mp3", "audio/mpeg"},       {".m4a", "audio/mp4"},       {".aac", "audio/aac"},
        {".ogg", "audio/ogg"},        {".oga", "audio/ogg"},       {".opus", "audio/ogg"},
        {".flac", "audio/flac"},      {".wav", "audio/wav"},       {".wma", "audio/x-ms-wma"},
        {".mp4", "video/mp4"},        {".m4v", "video/mp4"},       {".webm", "video/webm"},
        {".mkv", "video/x-matroska"}, {".avi", "video/x-msvideo"}, {".mpg", "video/mpeg"},
        {".mpeg", "video/mpeg"},      {".ogv", "video/ogg"},       {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},      {".png", "image/png"},       {".gif", "image/gif"},
        {".bmp", "image/bmp"},        {".webp", "image/webp"}};
    for (const auto& [e, type] : kTypes)
        if (ext == e) return type;
    return "application/octet-stream";
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a file of `size` bytes: the first and last byte.
std::optional<std::pair<std::int64_t, std::int64_t>> byteRange(const char* header, std::int64_t size) {
    if (!header || size <= 0) return std::nullopt;
    long long first = -1, last = -1;
    if (std::sscanf(header, "bytes=%lld-%lld", &first, &last) == 2 && first >= 0 && last >= first)
        return std::pair<std::int64_t, std::int64_t>{first, std::min<std::int64_t>(last, size - 1)};
    if (std::sscanf(header, "bytes=%lld-", &first) == 1 && first >= 0)
        return std::pair<std::int64_t, std::int64_t>{first, size - 1};
    if (std::sscanf(header, "bytes=-%lld", &last) == 1 && last > 0)
        return std::pair<std::int64_t, std::int64_t>{std::max<std::int64_t>(0, size - last), size - 1};
    return std::nullopt;
}

void failRead(WebKitURISchemeRequest* request, GError* error) {
    fail(request, G_IO_ERROR_FAILED, "the file cannot be read: " + std::string(error->message));
    g_error_free(error);
}

// The origin a request of a document at this address names itself by ("scheme://host[:port]").
std::string originOf(const std::string& address) {
    GUri* parsed = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return "null";
    const std::string scheme = g_uri_get_scheme(parsed);
    std::string origin = scheme + "://" + (g_uri_get_host(parsed) != nullptr ? g_uri_get_host(parsed) : "");
    const int port = g_uri_get_port(parsed);
    if (port != -1 && !(scheme == "http" && port == 80) && !(scheme == "https" && port == 443))
        origin += ":" + std::to_string(port);
    g_uri_unref(parsed);
    return origin;
}

// The value of one field of the address's query, if it is there.
std::optional<std::string> queryField(const std::string& uri, const std::string& name) {
    const auto query = uri.find('?');
    if (query == std::string::npos) return std::nullopt;
    const std::string fields = uri.substr(query + 1, uri.find('#') - query - 1);
    for (std::string_view field : text::splitNonEmpty(fields, '&'))
        if (field.substr(0, name.size() + 1) == name + "=") return std::string(field.substr(name.size() + 1));
    return std::nullopt;
}

// Who asks. A document's reads (XMLHttpRequest, fetch) name their origin, which must be the trusted
// document's own, and carry its key: a frame of another origin inside it is another author, and one
// of no origin at all (sandboxed, or made from data) names itself as a file page does. Its media
// elements and pictures name none; what they get, a frame of another origin can show but never read.
bool askedByTheDocument(WebKitURISchemeRequest* request, const MediaDocument& document, std::string& origin) {
    SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
    const char* named = asked != nullptr ? soup_message_headers_get_one(asked, "Origin") : nullptr;
    const char* referrer = asked != nullptr ? soup_message_headers_get_one(asked, "Referer") : nullptr;
    const std::string own = originOf(document.address);
    if (referrer != nullptr && originOf(referrer) != own) return false;
    origin = named != nullptr ? named : "";
    if (named == nullptr) return true;
    // A file page names itself "null", as a document of no origin does: the key tells them apart.
    if (origin != own && !(own == "file://" && origin == "null")) return false;
    return !document.key.empty() &&
           queryField(webkit_uri_scheme_request_get_uri(request), "vlm-key") == document.key;
}

// Finishes the request with the body (which it takes) and these headers (taken too). A read of the
// trusted document (another origin than this scheme's) may see what it was given; nobody else may.
void respond(WebKitURISchemeRequest* request, GInputStream* body, std::int64_t length, const char* type,
             int status, SoupMessageHeaders* headers, const std::string& origin) {
    if (!origin.empty()) soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
    soup_message_headers_append(headers, "Vary", "Origin");
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

// The whole of a small file, as a picture.
void respondWithThumbnail(WebKitURISchemeRequest* request, const fsys::path& thumbnail,
                          const std::string& origin) {
    gchar* data = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(thumbnail.c_str(), &data, &size, nullptr)) {
        fail(request, G_IO_ERROR_FAILED, "the thumbnail cannot be read");
        return;
    }
    respond(request, g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free),
            static_cast<std::int64_t>(size), "image/png", 200,
            soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE), origin);
}

// The file, or the part of it the request's Range asks for.
void respondWithFile(WebKitURISchemeRequest* request, const fsys::path& file, const std::string& origin) {
    GFile* gfile = g_file_new_for_path(file.c_str());
    GError* error = nullptr;
    GFileInputStream* stream = g_file_read(gfile, nullptr, &error);
    g_object_unref(gfile);
    if (!stream) {
        failRead(request, error);
        return;
    }
    std::error_code ec;
    const auto size = static_cast<std::int64_t>(fsys::file_size(file, ec));
    SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
    const char* rangeHeader = asked ? soup_message_headers_get_one(asked, "Range") : nullptr;
    const auto range = byteRange(rangeHeader, size);
    if (rangeHeader && (!range || range->first >= size)) {
        g_object_unref(stream);
        fail(request, G_IO_ERROR_INVALID_ARGUMENT, "the range asked for is not in the file");
        return;
    }
    GInputStream* body = G_INPUT_STREAM(stream);
    std::int64_t length = size;
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Accept-Ranges", "bytes");
    if (range) {
        if (!g_seekable_seek(G_SEEKABLE(stream), range->first, G_SEEK_SET, nullptr, &error)) {
            soup_message_headers_unref(headers);
            g_object_unref(stream);
            failRead(request, error);
            return;
        }
        std::int64_t last = range->second;
        if (last < size - 1) {
            // A part before the end: read now (the player asks again for more), so that the answer
            // ends where it says.
            last = std::min(last, range->first + kMostAtOnce - 1);
            GBytes* bytes =
                g_input_stream_read_bytes(body, static_cast<gsize>(last - range->first + 1), nullptr, &error);
            g_object_unref(stream);
            if (!bytes) {
                soup_message_headers_unref(headers);
                failRead(request, error);
                return;
            }
            last = range->first + static_cast<std::int64_t>(g_bytes_get_size(bytes)) - 1;
            body = g_memory_input_stream_new_from_bytes(bytes);
            g_bytes_unref(bytes);
        }
        length = last - range->first + 1;
        const std::string contentRange =
            "bytes " + std::to_string(range->first) + "-" + std::to_string(last) + "/" + std::to_string(size);
        soup_message_headers_append(headers, "Content-Range", contentRange.c_str());
        soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Content-Range");
    }
    respond(request, body, length, contentType(file), range ? 206 : 200, headers, origin);
}

// What a trusted page gets for "?play": the address its audio and video elements play the file from.
// They take no scheme of ours (only http, https, file, data and blob), and the pages that get media
// addresses are the program's own files, so the file's own address: the players read it directly and
// start at once.
void respondWithPlayableAddress(WebKitURISchemeRequest* request, const fsys::path& file,
                                const std::string& origin) {
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri) {
        fail(request, G_IO_ERROR_INVALID_FILENAME, "the file has no address");
        return;
    }
    const std::string address = uri;
    g_free(uri);
    respond(request,
            g_memory_input_stream_new_from_data(g_strdup(address.c_str()),
                                                static_cast<gssize>(address.size()), g_free),
            static_cast<std::int64_t>(address.size()), "text/plain", 200,
            soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE), origin);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    const Server& server = web::server();
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const std::optional<MediaDocument> document =
        view != nullptr && server.drives != nullptr && server.trustedDocument ? server.trustedDocument(view)
                                                                              : std::nullopt;
    std::string origin;
    if (!document || !askedByTheDocument(request, *document, origin)) {
        fail(request, G_IO_ERROR_PERMISSION_DENIED, "media files are only for the navigator's own pages");
        return;
    }
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    std::string why;
    const std::optional<fsys::path> file = mediaFile(*server.drives, uri, why);
    if (!file) {
        fail(request, G_IO_ERROR_NOT_FOUND, why);
        return;
    }
    if (uri.find("?play") != std::string::npos) {
        respondWithPlayableAddress(request, *file, origin);
        return;
    }
    if (uri.find("?thumbnail") == std::string::npos) {
        respondWithFile(request, *file, origin);
        return;
    }
    // Made off the interface thread; the request waits for it.
    g_object_ref(request);
    thumbnailAsync(*file, server.embedded, [request, origin](std::optional<fsys::path> thumbnail) {
        if (!thumbnail)
            fail(request, G_IO_ERROR_INVALID_DATA, "the file has no picture");
        else
            respondWithThumbnail(request, *thumbnail, origin);
        g_object_unref(request);
    });
}

}  // namespace

std::string mediaUri(std::string_view windowsPath) {
    std::string path(windowsPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    char* escaped = g_uri_escape_string(path.c_str(), "/:", FALSE);
    std::string uri = std::string(kMediaScheme) + ":///" + escaped;
    g_free(escaped);
    return uri;
}

std::optional<fsys::path> mediaFile(const platform::DriveMap& drives, std::string_view uri,
                                    std::string& why) {
    const std::string prefix = std::string(kMediaScheme) + ":///";
    if (uri.substr(0, prefix.size()) != prefix) {
        why = "not a media address";
        return std::nullopt;
    }
    std::string rest(uri.substr(prefix.size()));
    rest = rest.substr(0, rest.find_first_of("?#"));
    char* unescaped = g_uri_unescape_string(rest.c_str(), nullptr);
    if (!unescaped) {
        why = "the address is not a file name";
        return std::nullopt;
    }
    std::string windows(unescaped);
    g_free(unescaped);
    std::replace(windows.begin(), windows.end(), '/', '\\');
    const std::optional<fsys::path> host = drives.toHost(windows);
    const std::optional<fsys::path> root =
        windows.size() >= 2 && windows[1] == ':' ? drives.hostRoot(windows[0]) : std::nullopt;
    if (!host || !root) {
        why = windows + " is on no drive";
        return std::nullopt;
    }
    std::error_code ec;
    const fsys::path real = fsys::canonical(*host, ec);
    if (ec || !fsys::is_regular_file(real, ec)) {
        why = windows + " does not exist";
        return std::nullopt;
    }
    // Links included, the file must be inside its drive's folder.
    const fsys::path top = fsys::canonical(*root, ec);
    const auto [end, inside] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
    if (ec || end != top.end()) {
        why = windows + " leads outside its drive";
        return std::nullopt;
    }
    return real;
}

void serveMedia(const platform::DriveMap& drives,
                std::function<std::optional<MediaDocument>(WebKitWebView*)> trustedDocument,
                EmbeddedPicture embedded) {
    static bool registered = false;
    if (!registered) {
        WebKitWebContext* context = webkit_web_context_get_default();
        webkit_web_context_register_uri_scheme(context, kMediaScheme, serve, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        // Local like files: the program's own page (a file) may show it, a web site may not even ask.
        webkit_security_manager_register_uri_scheme_as_local(security, kMediaScheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kMediaScheme);
        registered = true;
    }
    server() = {&drives, std::move(trustedDocument), std::move(embedded)};
}

void stopServingMedia() {
    server() = {};
}

}  // namespace vlm::web
