#include "navigator/library/tags/OtherFormats.h"

#include <sys/stat.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>

#include <mutex>

#include "navigator/library/tags/Id3Text.h"

namespace vlm::library {

namespace {

// TagLib writes what it finds wrong in a file to the standard error; a scan of a large collection
// would fill the log with it.
class Silence : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

void silenceTagLib() {
    static Silence silence;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::setDebugListener(&silence); });
}

// TagLib's streams are plain fopen: a named pipe found by a scan would stall it.
bool regularFile(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The MP3 reader sees at most 250 bytes of a frame, its encoding byte first: no text is longer than
// that reader could give, and a character split at the end is dropped.
constexpr std::size_t kTextWindow = 249;

std::string windowed(std::string text) {
    if (text.size() <= kTextWindow) return text;
    std::size_t end = kTextWindow;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return id3text::clean(text);
}

// The first value that says something, cleaned as the MP3 reader cleans its texts.
std::string first(const TagLib::PropertyMap& properties, const char* key) {
    const auto found = properties.find(key);
    if (found == properties.end()) return {};
    for (const TagLib::String& value : found->second) {
        std::string text = id3text::clean(value.to8Bit(true));
        if (!text.empty()) return windowed(std::move(text));
    }
    return {};
}

std::string bytes(const TagLib::ByteVector& data) {
    return std::string(data.data(), data.size());
}

std::optional<std::string> id3v2Picture(TagLib::ID3v2::Tag* tag) {
    if (!tag) return std::nullopt;
    const TagLib::ID3v2::FrameList& frames = tag->frameListMap()["APIC"];
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (TagLib::ID3v2::Frame* frame : frames) {
        auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture || picture->picture().isEmpty()) continue;
        if (!chosen || picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) chosen = picture;
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) break;
    }
    if (!chosen) return std::nullopt;
    return bytes(chosen->picture());
}

std::optional<std::string> flacPicture(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    const TagLib::FLAC::Picture* chosen = nullptr;
    for (const TagLib::FLAC::Picture* picture : pictures) {
        if (picture->data().isEmpty()) continue;
        if (!chosen || picture->type() == TagLib::FLAC::Picture::FrontCover) chosen = picture;
        if (picture->type() == TagLib::FLAC::Picture::FrontCover) break;
    }
    if (!chosen) return std::nullopt;
    return bytes(chosen->data());
}

}  // namespace

std::optional<TitleTags> readOtherFormatTags(const std::filesystem::path& file) {
    if (!regularFile(file)) return std::nullopt;
    silenceTagLib();
    TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Average);
    if (ref.isNull()) return std::nullopt;
    // The tag's own accessors give each field's first value; only a field whose first value is empty
    // needs the whole list (rare, and the slower way).
    TitleTags tags;
    if (const TagLib::Tag* tag = ref.tag()) {
        const auto text = [](const TagLib::String& value) {
            return windowed(id3text::clean(value.to8Bit(true)));
        };
        tags.title = text(tag->title());
        tags.artist = text(tag->artist());
        tags.album = text(tag->album());
        tags.genre = text(tag->genre());
        tags.comment = text(tag->comment());
        if (tag->year()) tags.year = std::to_string(tag->year());
        if (tag->track()) tags.track = std::to_string(tag->track());
    }
    // A WAV's RIFF INFO year and track are only in the property map.
    const bool wav = dynamic_cast<TagLib::RIFF::WAV::File*>(ref.file()) != nullptr;
    if (tags.title.empty() || tags.artist.empty() || tags.album.empty() || tags.genre.empty() ||
        (wav && (tags.year.empty() || tags.track.empty()))) {
        const TagLib::PropertyMap properties = ref.file()->properties();
        for (auto [field, key] : {std::pair{&tags.title, "TITLE"}, std::pair{&tags.artist, "ARTIST"},
                                  std::pair{&tags.album, "ALBUM"}, std::pair{&tags.genre, "GENRE"},
                                  std::pair{&tags.year, "DATE"}, std::pair{&tags.track, "TRACKNUMBER"}})
            if (field->empty()) *field = first(properties, key);
    }
    // ffmpeg writes a WMA's year as a "date" attribute of its own rather than WM/Year.
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(ref.file()); tags.year.empty() && asf && asf->tag())
        for (const TagLib::ASF::Attribute& date : asf->tag()->attribute("date"))
            if (const int year = date.toString().toInt(); year > 0) {
                tags.year = std::to_string(year);
                break;
            }
    if (const TagLib::AudioProperties* audio = ref.audioProperties())
        tags.seconds = audio->lengthInMilliseconds() / 1000.0;
    return tags;
}

std::optional<std::string> embeddedPicture(const std::filesystem::path& file) {
    if (!regularFile(file)) return std::nullopt;
    silenceTagLib();
    TagLib::FileRef ref(file.c_str(), false);
    if (ref.isNull()) return std::nullopt;
    TagLib::File* opened = ref.file();
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(opened)) return id3v2Picture(mpeg->ID3v2Tag());
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(opened)) return id3v2Picture(wav->ID3v2Tag());
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(opened)) return flacPicture(flac->pictureList());
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(opened))
        return vorbis->tag() ? flacPicture(vorbis->tag()->pictureList()) : std::nullopt;
    if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(opened))
        return opus->tag() ? flacPicture(opus->tag()->pictureList()) : std::nullopt;
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(opened)) {
        if (!mp4->tag() || !mp4->tag()->contains("covr")) return std::nullopt;
        for (const TagLib::MP4::CoverArt& art : mp4->tag()->item("covr").toCoverArtList())
            if (!art.data().isEmpty()) return bytes(art.data());
        return std::nullopt;
    }
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(opened)) {
        if (!asf->tag()) return std::nullopt;
        std::optional<std::string> chosen;
        for (const TagLib::ASF::Attribute& attribute : asf->tag()->attribute("WM/Picture")) {
            const TagLib::ASF::Picture picture = attribute.toPicture();
            if (!picture.isValid() || picture.picture().isEmpty()) continue;
            if (!chosen || picture.type() == TagLib::ASF::Picture::FrontCover)
                chosen = bytes(picture.picture());
            if (picture.type() == TagLib::ASF::Picture::FrontCover) break;
        }
        return chosen;
    }
    return std::nullopt;
}

}  // namespace vlm::library
