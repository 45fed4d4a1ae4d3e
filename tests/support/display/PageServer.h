#pragma once
// Serves a folder of test pages over HTTP on the loopback interface, in the test's own main loop:
// pages and their frames then share one origin, as a site's pages do.

#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vlm::testing {

// A loopback port nothing listens on (one the engine does not refuse to try): connections to it are refused.
inline int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

class PageServer {
public:
    explicit PageServer(std::filesystem::path root) : root_(std::move(root)) {
        server_ = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server_, nullptr, &PageServer::handle, this, nullptr);
        GError* error = nullptr;
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            const std::string why = error->message;
            g_error_free(error);
            throw std::runtime_error("page server: " + why);
        }
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~PageServer() { g_object_unref(server_); }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    std::string url(const std::string& page) const { return origin() + "/" + page; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // How many times a path (without its query) was asked for.
    int requests(const std::string& path) const {
        const auto it = requests_.find(path);
        return it == requests_.end() ? 0 : it->second;
    }

    // Requests for the path wait, unanswered, until it is released: a page that takes its time.
    void hold(const std::string& path) { held_[path]; }
    void release(const std::string& path) {
        const auto it = held_.find(path);
        if (it == held_.end()) return;
        const std::vector<SoupServerMessage*> waiting = std::move(it->second);
        held_.erase(it);
        for (SoupServerMessage* msg : waiting) {
            respond(msg, path);
            soup_server_message_unpause(msg);
            g_object_unref(msg);
        }
    }

private:
    static void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer self) {
        auto* me = static_cast<PageServer*>(self);
        ++me->requests_[path];
        if (const auto it = me->held_.find(path); it != me->held_.end()) {
            it->second.push_back(static_cast<SoupServerMessage*>(g_object_ref(msg)));
            soup_server_message_pause(msg);
            return;
        }
        me->respond(msg, path);
    }

    void respond(SoupServerMessage* msg, const std::string& path) {
        const std::filesystem::path file = root_ / std::filesystem::path(path).relative_path();
        std::ifstream in(file, std::ios::binary);
        if (path.find("..") != std::string::npos || !in) {
            soup_server_message_set_status(msg, 404, nullptr);
            return;
        }
        std::ostringstream body;
        body << in.rdbuf();
        const std::string data = body.str();
        const bool html = file.extension() == ".html";
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, html ? "text/html; charset=utf-8" : "application/octet-stream",
                                         SOUP_MEMORY_COPY, data.data(), data.size());
    }

    std::filesystem::path root_;
    std::map<std::string, int> requests_;
    std::map<std::string, std::vector<SoupServerMessage*>> held_;
    SoupServer* server_ = nullptr;
    int port_ = 0;
};

}  // namespace vlm::testing
