#pragma once
// A media file opened for reading in small pieces at given offsets. Only regular files are read: opening
// never waits (a named pipe found by a scan must not stall it) and nothing is thrown; a file that cannot
// be opened reads as an empty one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vlm::library {

class TagFile {
public:
    explicit TagFile(const std::filesystem::path& file) noexcept {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd_ < 0) return;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
            close();
            return;
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~TagFile() { close(); }
    TagFile(const TagFile&) = delete;
    TagFile& operator=(const TagFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The size when the file was opened; every offset the readers compute is checked against it.
    std::uint64_t size() const { return size_; }

    // Reads up to n bytes at offset into buf and returns how many were read: fewer only at the end of the
    // file (which may have shrunk since it was opened) or on a read error.
    std::size_t readAt(std::uint64_t offset, void* buf, std::size_t n) const noexcept {
        if (fd_ < 0 || offset >= size_) return 0;
        auto* out = static_cast<unsigned char*>(buf);
        std::size_t done = 0;
        while (done < n) {
            ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    void close() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The size of the ID3v2 tag a file begins with, its 10-byte header included: 0 when the file has none, and
// 0 as well when the size field claims more than the file holds.
inline std::uint64_t id3v2TagSize(const unsigned char (&header)[10], std::uint64_t fileSize) {
    if (header[0] != 'I' || header[1] != 'D' || header[2] != '3') return 0;
    std::uint64_t size = 0;
    for (int i = 6; i < 10; ++i) size = (size << 7) | (header[i] & 0x7Fu);
    size += 10;
    return size > fileSize ? 0 : size;
}

inline std::uint64_t id3v2TagSize(const TagFile& file) {
    unsigned char header[10];
    if (file.readAt(0, header, sizeof header) != sizeof header) return 0;
    return id3v2TagSize(header, file.size());
}

}  // namespace vlm::library
