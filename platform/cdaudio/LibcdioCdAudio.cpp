#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/cdaudio/CdAudioDevice.h"
#include "platform/cdaudio/CdPlayback.h"
#include "platform/cdaudio/Libcdio.h"
#include "platform/fs/HostFiles.h"
#include "platform/text/Text.h"

namespace vlm::platform {
namespace {

namespace fsys = std::filesystem;
using cdio::CdioHandle;
using cdio::LibcdioCall;

constexpr std::int64_t kSectorsPerSecond = 75;
constexpr int kLastTrackNumber = 99;

std::int64_t sectorsToMs(std::int64_t sectors) {
    return sectors * 1000 / kSectorsPerSecond;
}

// The sector a time falls in, and the first sector after a time (where a range ending then stops).
std::int64_t sectorAt(std::int64_t ms) {
    return ms * kSectorsPerSecond / 1000;
}
std::int64_t sectorAfter(std::int64_t ms) {
    return (ms * kSectorsPerSecond + 999) / 1000;
}

std::string driveName(char letter) {
    return std::string(1, letter) + ":";
}

enum class SourceKind { Missing, Other, Folder, Device, CdImage, IsoImage };

struct Source {
    SourceKind kind = SourceKind::Missing;
    driver_id_t driver = DRIVER_UNKNOWN;
};

// A drive given only a fixed mount point shows a folder standing for its disc, like a folder source.
const fsys::path& sourceOf(const Drive& drive) {
    return drive.source.empty() ? drive.root : drive.source;
}

Source classify(const fsys::path& source) {
    if (source.empty()) return {};
    std::error_code ec;
    fsys::file_status st = fsys::status(source, ec);
    if (ec || !fsys::exists(st)) return {};
    if (fsys::is_directory(st)) return {SourceKind::Folder};
    if (fsys::is_block_file(st) || fsys::is_character_file(st)) return {SourceKind::Device, DRIVER_DEVICE};
    if (!fsys::is_regular_file(st)) return {SourceKind::Other};
    std::string ext = text::asciiLower(source.extension().string());
    if (ext == ".cue" || ext == ".bin") return {SourceKind::CdImage, DRIVER_BINCUE};
    if (ext == ".toc") return {SourceKind::CdImage, DRIVER_CDRDAO};
    if (ext == ".nrg") return {SourceKind::CdImage, DRIVER_NRG};
    // .iso and the other plain images hold the data of a single data track, block after block.
    return {SourceKind::IsoImage};
}

// libcdio opens a CUE sheet only together with the BIN file of the same name (and the other way
// round), whatever file the sheet itself names; it tells the two apart by the case of the extension.
struct Companion {
    fsys::path file;
    const char* role;
};

std::optional<Companion> companionFile(const fsys::path& image) {
    static const struct {
        const char* from;
        const char* to;
        const char* role;
    } pairs[] = {{".cue", ".bin", "data file"},
                 {".CUE", ".BIN", "data file"},
                 {".bin", ".cue", "CUE sheet"},
                 {".BIN", ".CUE", "CUE sheet"}};
    for (const auto& pair : pairs) {
        if (image.extension() == pair.from)
            return Companion{fsys::path(image).replace_extension(pair.to), pair.role};
    }
    return std::nullopt;
}

// A CUE sheet's FILE line: the file it names, as written (quoted or not), and what follows the name (the
// file's type).
struct FileLine {
    std::string name;
    std::string_view type;
};

// Nothing for another line.
std::optional<FileLine> fileLine(std::string_view line) {
    line = text::trim(line);
    if (line.size() < 5 || !text::iequals(line.substr(0, 4), "FILE") ||
        !std::isspace(static_cast<unsigned char>(line[4])))
        return std::nullopt;
    std::string_view rest = text::trim(line.substr(5));
    std::size_t end;
    std::string_view name;
    if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        name = rest.substr(1, close - 1);
        end = close + 1;
    } else {
        end = std::min(rest.find_first_of(" \t"), rest.size());
        name = rest.substr(0, end);
    }
    if (name.empty()) return std::nullopt;
    return FileLine{std::string(name), text::trim(rest.substr(end))};
}

// libcdio reads a sheet's audio from the BIN of the sheet's own name, whatever its FILE line says; rips
// name the BIN after the album and the sheet after the disc. The sheet is then read through a private
// folder of its own: the sheet as "disc.cue" naming "disc.bin", a link to the file it names. The folder
// lives as long as the disc is open (the player opens the sheet again).
class CueAlias {
public:
    // Null when the sheet needs none; `missing` names the sheet's data file when it is not there.
    static std::shared_ptr<CueAlias> make(const fsys::path& cue, std::string& missing) {
        constexpr std::uintmax_t kLargestSheet = 1 << 20;
        std::error_code ec;
        const std::uintmax_t size = fsys::file_size(cue, ec);
        if (ec || size > kLargestSheet) return nullptr;
        std::string sheet;
        try {
            sheet = fs::readWholeFile(cue);
        } catch (const std::exception&) {
            return nullptr;  // libcdio says what is wrong with it
        }
        // The sheet as the alias gives it: its first FILE line naming "disc.bin" (only the first is the
        // disc's data as libcdio reads a sheet), the other lines as they are.
        std::optional<std::string> named;
        std::string rewritten;
        for (std::string_view line : text::splitNonEmpty(sheet, '\n')) {
            if (!named) {
                if (std::optional<FileLine> file = fileLine(line)) {
                    named = std::move(file->name);
                    rewritten += "FILE \"disc.bin\" " + std::string(file->type) + "\n";
                    continue;
                }
            }
            rewritten.append(line).push_back('\n');
        }
        if (!named) return nullptr;  // libcdio says what is wrong with it
        fsys::path data = fsys::path(*named);
        if (data.is_relative()) data = cue.parent_path() / data;
        if (!fsys::exists(data, ec)) {
            missing = *named;
            return nullptr;
        }
        const auto companion = companionFile(cue);
        if (companion && fsys::equivalent(companion->file, data, ec)) return nullptr;
        std::string folder = (fsys::temp_directory_path(ec) / "vlm-cue-XXXXXX").string();
        if (ec || !::mkdtemp(folder.data())) return nullptr;
        auto alias = std::shared_ptr<CueAlias>(new CueAlias(folder));
        fsys::create_symlink(fsys::absolute(data, ec), alias->folder_ / "disc.bin", ec);
        if (ec) return nullptr;
        std::ofstream(alias->folder_ / "disc.cue", std::ios::binary) << rewritten;
        return alias;
    }
    ~CueAlias() {
        std::error_code ec;
        fsys::remove_all(folder_, ec);
    }
    CueAlias(const CueAlias&) = delete;
    CueAlias& operator=(const CueAlias&) = delete;
    fsys::path sheet() const { return folder_ / "disc.cue"; }

private:
    explicit CueAlias(fsys::path folder) : folder_(std::move(folder)) {}
    fsys::path folder_;
};

// What libcdio opens for a disc image: the image, or its alias for a sheet that names another BIN.
struct ImageToOpen {
    fsys::path path;
    std::shared_ptr<CueAlias> alias;
};

// Nothing, with `error` set, when the image's data file is missing.
std::optional<ImageToOpen> imageToOpen(const fsys::path& source, const Source& kind, std::string& error) {
    if (kind.kind != SourceKind::CdImage || kind.driver != DRIVER_BINCUE) return ImageToOpen{source, nullptr};
    if (text::asciiLower(source.extension().string()) == ".cue") {
        std::string missing;
        auto alias = CueAlias::make(source, missing);
        if (!missing.empty()) {
            error = "the disc image " + source.string() + " cannot be read: its data file " + missing +
                    " is missing";
            return std::nullopt;
        }
        if (alias) return ImageToOpen{alias->sheet(), alias};
        return ImageToOpen{source, nullptr};
    }
    std::error_code ec;
    if (auto companion = companionFile(source); companion && !fsys::exists(companion->file, ec)) {
        error = "the disc image " + source.string() + " cannot be read: its " + companion->role + " " +
                companion->file.filename().string() + " is missing";
        return std::nullopt;
    }
    return ImageToOpen{source, nullptr};
}

// The table of contents: where each track starts, in sectors from the start of the disc, and the
// lead-out after the last one.
struct Toc {
    std::vector<std::int64_t> starts;
    std::vector<bool> audio;
    std::int64_t leadOut = 0;

    int tracks() const { return static_cast<int>(starts.size()); }
    bool allAudio() const {
        for (bool a : audio)
            if (!a) return false;
        return !audio.empty();
    }
};

enum class TocStatus { Ok, Unreadable, Empty, Damaged };

// `why` tells what is damaged.
TocStatus readToc(CdIo_t* cd, Toc& toc, std::string& why) {
    const track_t first = cdio_get_first_track_num(cd);
    const track_t count = cdio_get_num_tracks(cd);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) return TocStatus::Unreadable;
    if (count == 0) return TocStatus::Empty;
    if (first < 1 || first + count - 1 > kLastTrackNumber) {
        why = "its tracks are numbered " + std::to_string(first) + " to " + std::to_string(first + count - 1);
        return TocStatus::Damaged;
    }
    toc = Toc{};
    for (int t = first; t < first + count; ++t) {
        const track_t track = static_cast<track_t>(t);
        const lsn_t start = cdio_get_track_lsn(cd, track);
        if (start == CDIO_INVALID_LSN) {
            why = "track " + std::to_string(t) + " has no start";
            return TocStatus::Damaged;
        }
        toc.starts.push_back(start);
        toc.audio.push_back(cdio_get_track_format(cd, track) == TRACK_FORMAT_AUDIO);
    }
    const lsn_t leadOut = cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK);
    if (leadOut == CDIO_INVALID_LSN) {
        why = "the end of the disc is not recorded";
        return TocStatus::Damaged;
    }
    toc.leadOut = leadOut;
    // Image files can say anything; a real disc's tracks follow one another, which the lengths
    // computed from consecutive starts rely on.
    for (int i = 0; i < toc.tracks(); ++i) {
        const std::string track = "track " + std::to_string(first + i);
        const std::int64_t start = toc.starts[static_cast<std::size_t>(i)];
        const std::int64_t next =
            i + 1 < toc.tracks() ? toc.starts[static_cast<std::size_t>(i) + 1] : toc.leadOut;
        if (start < 0) {
            why = track + " starts before the disc (sector " + std::to_string(start) + ")";
            return TocStatus::Damaged;
        }
        if (next <= start) {
            why = track + " (sector " + std::to_string(start) + ") does not end before " +
                  (i + 1 < toc.tracks() ? "track " + std::to_string(first + i + 1)
                                        : std::string("the end of the disc")) +
                  " (sector " + std::to_string(next) + ")";
            return TocStatus::Damaged;
        }
    }
    return TocStatus::Ok;
}

// A single data track over the whole of a plain image.
std::optional<Toc> isoImageToc(const fsys::path& image) {
    std::error_code ec;
    const std::uintmax_t bytes = fsys::file_size(image, ec);
    if (ec || bytes < ISO_BLOCKSIZE) return std::nullopt;
    Toc toc;
    toc.starts = {0};
    toc.audio = {false};
    toc.leadOut = static_cast<std::int64_t>(bytes / ISO_BLOCKSIZE);
    return toc;
}

std::string trimmedVolumeId(char* id) {
    std::string out = id ? std::string(text::trim(id)) : std::string();
    cdio_free(id);
    return out;
}

// The volume name in the primary volume descriptor of the file system that the track starting at
// `start` holds. Read at the track rather than at the start of the disc so that a disc whose data
// comes after its music (a second session) is named too.
std::string volumeIdAt(CdIo_t* cd, std::int64_t start) {
    iso9660_pvd_t pvd;
    static_assert(sizeof pvd == ISO_BLOCKSIZE);
    if (cdio_read_data_sectors(cd, &pvd, static_cast<lsn_t>(start + ISO_PVD_SECTOR), ISO_BLOCKSIZE, 1) !=
        DRIVER_OP_SUCCESS)
        return {};
    if (iso9660_get_pvd_type(&pvd) != ISO_VD_PRIMARY ||
        std::strncmp(iso9660_get_pvd_id(&pvd), ISO_STANDARD_ID, std::strlen(ISO_STANDARD_ID)) != 0)
        return {};
    return trimmedVolumeId(iso9660_get_volume_id(&pvd));
}

struct Disc {
    CdioHandle cd;  // null for a plain data image, which libcdio has no driver for
    Toc toc;
    bool inDrive = false;  // a real drive, whose disc can be changed while it is open
    ImageToOpen image;     // what libcdio opened
};

// The disc in a CD-ROM drive, or why there is none to read. Called under the libcdio lock.
std::optional<Disc> openDisc(const Drive& drive, const LibcdioCall& call, std::string& error) {
    const std::string name = driveName(drive.letter);
    const fsys::path& source = sourceOf(drive);
    const Source kind = classify(source);
    switch (kind.kind) {
        case SourceKind::Missing:
            error = "there is no disc in the drive " + name + " (" + source.string() + " does not exist)";
            return std::nullopt;
        case SourceKind::Other:
            error = "the drive " + name + " reads from " + source.string() +
                    ", which is neither a disc image nor a device";
            return std::nullopt;
        case SourceKind::Folder:
            error = "the drive " + name + " shows the folder " + source.string() +
                    ", a copy of a data disc without tracks";
            return std::nullopt;
        case SourceKind::IsoImage:
            if (auto toc = isoImageToc(source))
                return Disc{nullptr, std::move(*toc), false, {source, nullptr}};
            error = "the disc image " + source.string() + " is empty";
            return std::nullopt;
        case SourceKind::Device:
        case SourceKind::CdImage:
            break;
    }
    const bool device = kind.kind == SourceKind::Device;
    std::optional<ImageToOpen> image = imageToOpen(source, kind, error);
    if (!image) return std::nullopt;
    CdioHandle cd(cdio_open(image->path.c_str(), kind.driver));
    if (!cd) {
        error = (device ? "the device " + source.string() + " of the drive " + name + " cannot be opened"
                        : "the disc image " + source.string() + " cannot be read") +
                call.said();
        return std::nullopt;
    }
    Disc disc{std::move(cd), {}, device, std::move(*image)};
    std::string why;
    switch (readToc(disc.cd.get(), disc.toc, why)) {
        case TocStatus::Ok:
            return disc;
        case TocStatus::Unreadable:
            error = device ? "there is no disc in the drive " + name
                           : "the disc image " + source.string() + " cannot be read" + call.said();
            break;
        case TocStatus::Empty:
            error = device ? "the disc in the drive " + name + " has no tracks"
                           : "the disc image " + source.string() + " lists no tracks";
            break;
        case TocStatus::Damaged:
            error = "the disc in the drive " + name + " has a damaged table of contents: " + why;
            break;
    }
    return std::nullopt;
}

class LibcdioCdAudioDevice final : public CdAudioDevice {
    using Ended = CdPlayback::Ended;

public:
    explicit LibcdioCdAudioDevice(const DriveMap& drives) : drives_(drives) {}
    ~LibcdioCdAudioDevice() override { release(); }
    LibcdioCdAudioDevice(const LibcdioCdAudioDevice&) = delete;
    LibcdioCdAudioDevice& operator=(const LibcdioCdAudioDevice&) = delete;

    // Opening is a command like the others: with the notify switch on, it reports when it is done.
    bool Open(char driveLetter) override {
        const Ended done = takeNotify();
        const bool opened = openDrive(driveLetter);
        if (done) done();
        return opened;
    }

    void Close() override {
        release();
        error_.clear();
    }

    bool IsOpen() const override { return disc_.has_value(); }

    int NumberOfTracks() override {
        if (!current()) return -1;
        return disc_->toc.tracks();
    }

    std::int64_t TrackPosition(int track) override {
        if (!current() || !validTrack(track)) return -1;
        return sectorsToMs(startOf(track));
    }

    std::int64_t TrackLength(int track) override {
        if (!current() || !validTrack(track)) return -1;
        const std::int64_t end = track < disc_->toc.tracks() ? startOf(track + 1) : disc_->toc.leadOut;
        return sectorsToMs(end - startOf(track));
    }

    std::string ErrorMessage() const override { return error_; }

    char DeviceName() const override { return deviceName_; }

    CdMode Mode() override {
        if (!disc_) return CdMode::NotReady;
        const CdMode mode = playback_.mode();
        // A play that failed on its own thread says why on the next question.
        if (mode == CdMode::Stopped && error_.empty()) error_ = playback_.failure();
        return mode;
    }

    std::int64_t Position() override { return disc_ ? sectorsToMs(playback_.position()) : 0; }

    bool Play() override { return startPlay(std::nullopt, std::nullopt); }

    bool PlayRange(std::int64_t from, std::int64_t to) override {
        return startPlay(sectorAt(from), sectorAfter(to));
    }

    bool Pause() override {
        return command([this](const Ended&) { return opened() && playback_.pause(error_); });
    }

    bool Resume() override {
        return command([this](const Ended& done) { return opened() && playback_.resume(done, error_); },
                       /*reportsWhenPlayEnds=*/true);
    }

    bool Stop() override {
        return command([this](const Ended&) { return opened() && playback_.stop(); });
    }

    bool Seek(std::int64_t position) override {
        return command([&](const Ended&) { return opened() && playback_.seek(sectorAt(position), error_); });
    }

    bool NextTrack() override {
        return command([this](const Ended&) {
            if (!opened()) return false;
            const int track = trackAt(playback_.position());
            if (track + 1 > disc_->toc.tracks()) return fail("there is no track after the last one");
            return moveTo(startOf(track + 1));
        });
    }

    bool PreviousTrack() override {
        return command([this](const Ended&) {
            if (!opened()) return false;
            const std::int64_t at = playback_.position();
            int track = std::max(trackAt(at), 1);
            if (at - startOf(track) < kSectorsPerSecond && track > 1) --track;
            return moveTo(startOf(track));
        });
    }

    void SetNotify(bool on) override { notify_ = on; }
    bool Notify() const override { return notify_; }
    void SetNotifyHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    bool openDrive(char driveLetter) {
        release();
        error_.clear();
        const unsigned char c = static_cast<unsigned char>(driveLetter);
        if (!std::isalpha(c))
            return fail(std::isprint(c) ? "\"" + std::string(1, driveLetter) + "\" is not a drive letter"
                                        : "the character " + std::to_string(c) + " is not a drive letter");
        const char letter = static_cast<char>(std::toupper(c));
        const Drive* drive = drives_.find(letter);
        if (!drive) return fail("there is no drive " + driveName(letter));
        if (drive->type != DriveType::CdRom)
            return fail("the drive " + driveName(letter) + " is not a CD-ROM drive");
        drive_ = *drive;
        deviceName_ = letter;
        {
            LibcdioCall call;
            std::optional<Disc> disc = openDisc(drive_, call, error_);
            if (!disc) return false;
            disc_ = std::move(disc);
        }
        loadPlayback();
        return true;
    }

    // The report of a command issued with the notify switch on, which the command turns off.
    Ended takeNotify() {
        if (!notify_) return nullptr;
        notify_ = false;
        return handler_ ? handler_ : Ended([] {});
    }

    // A command reports when it is done, or, for one that plays, when the play ends; a command that
    // fails reports at once.
    template <class Work>
    bool command(Work&& work, bool reportsWhenPlayEnds = false) {
        error_.clear();
        const Ended done = takeNotify();
        const bool ok = work(done);
        if (done && (!ok || !reportsWhenPlayEnds)) done();
        return ok;
    }

    bool startPlay(std::optional<std::int64_t> from, std::optional<std::int64_t> to) {
        return command([&](const Ended& done) { return opened() && playback_.play(from, to, done, error_); },
                       /*reportsWhenPlayEnds=*/true);
    }

    bool opened() { return disc_ || fail("no disc is open"); }

    // Track n (from 1) holding a sector, 0 before the first.
    int trackAt(std::int64_t sector) const {
        int track = 0;
        while (track < disc_->toc.tracks() && startOf(track + 1) <= sector) ++track;
        return track;
    }

    bool moveTo(std::int64_t sector) {
        if (playback_.mode() == CdMode::Playing) return playback_.play(sector, std::nullopt, nullptr, error_);
        return playback_.seek(sector, error_);
    }

    void loadPlayback() {
        if (!disc_ || !disc_->cd) {
            playback_.load(std::nullopt);
            return;
        }
        const Source kind = classify(sourceOf(drive_));
        playback_.load(PlaybackDisc{disc_->image.path, kind.driver, kind.kind == SourceKind::Device,
                                    disc_->toc.starts, disc_->toc.audio, disc_->toc.leadOut});
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    void release() {
        playback_.load(std::nullopt);
        if (disc_ && disc_->cd) {
            LibcdioCall call;
            disc_->cd.reset();
        }
        disc_.reset();
    }

    // True while a disc is open, reading the table of contents again when a drive reports that its
    // disc has been changed since.
    bool current() {
        error_.clear();
        if (!disc_) return fail("no disc is open");
        if (!disc_->inDrive) return true;
        LibcdioCall call;
        if (cdio_get_media_changed(disc_->cd.get()) != 1) return true;
        disc_->cd.reset();
        disc_ = openDisc(drive_, call, error_);
        loadPlayback();
        return disc_.has_value();
    }

    bool validTrack(int track) {
        const int count = disc_->toc.tracks();
        if (track >= 1 && track <= count) return true;
        return fail("there is no track " + std::to_string(track) + " on the disc in the drive " +
                    driveName(drive_.letter) + " (its tracks are 1 to " + std::to_string(count) + ")");
    }

    std::int64_t startOf(int track) const { return disc_->toc.starts[static_cast<std::size_t>(track) - 1]; }

    const DriveMap& drives_;
    Drive drive_;
    std::optional<Disc> disc_;
    std::string error_;
    char deviceName_ = 0;
    bool notify_ = false;
    std::function<void()> handler_;
    CdPlayback playback_;
};

}  // namespace

std::unique_ptr<CdAudioDevice> makeCdAudioDevice(const DriveMap& drives) {
    return std::make_unique<LibcdioCdAudioDevice>(drives);
}

std::string cdVolumeLabel(const Drive& drive) {
    try {
        const fsys::path& source = sourceOf(drive);
        const Source kind = classify(source);
        switch (kind.kind) {
            case SourceKind::Missing:
            case SourceKind::Other:
                return {};
            case SourceKind::Folder:
                return source.filename().string();
            case SourceKind::IsoImage: {
                LibcdioCall call;
                iso9660_t* iso = iso9660_open(source.c_str());
                if (!iso) return {};
                char* id = nullptr;
                const bool named = iso9660_ifs_get_volume_id(iso, &id);
                iso9660_close(iso);
                return named ? trimmedVolumeId(id) : (cdio_free(id), std::string());
            }
            case SourceKind::Device:
            case SourceKind::CdImage:
                break;
        }
        std::string error;
        const std::optional<ImageToOpen> image = imageToOpen(source, kind, error);
        if (!image) return {};
        LibcdioCall call;
        CdioHandle cd(cdio_open(image->path.c_str(), kind.driver));
        if (!cd) return {};
        Toc toc;
        std::string why;
        if (readToc(cd.get(), toc, why) != TocStatus::Ok) return {};
        if (toc.allAudio()) return "Audio CD";
        for (int i = 0; i < toc.tracks(); ++i) {
            if (!toc.audio[static_cast<std::size_t>(i)])
                return volumeIdAt(cd.get(), toc.starts[static_cast<std::size_t>(i)]);
        }
        return {};
    } catch (...) {
        // A label is only shown; a disc that cannot be read has none.
        return {};
    }
}

}  // namespace vlm::platform
