#pragma once
// The navigator's media files for its own pages: "vlm-media:///C:/Musique/Album/01.mp3" is the file
// the drive map gives for C:\Musique\Album\01.mp3. Pages know files only by their Windows-form paths;
// with this their audio, video and picture elements play and show them, seeking included (byte
// ranges); "?thumbnail" after a picture's address gives its thumbnail, "?play" the address the page's
// audio and video elements play the file from (they take no scheme of ours). Only files inside a
// drive's folder are served, and only to the documents the caller trusts.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "navigator/web/Thumbnails.h"
#include "platform/drives/DriveMap.h"

namespace vlm::web {

inline constexpr const char* kMediaScheme = "vlm-media";

// The address of a Windows-form file name for the pages.
std::string mediaUri(std::string_view windowsPath);

// The host file a media address names, when it is a file inside its drive's folder; `why` says what is
// wrong otherwise.
std::optional<std::filesystem::path> mediaFile(const platform::DriveMap& drives, std::string_view uri,
                                               std::string& why);

// A view's current top document when it may have the files: its address, and the key its own reads
// carry ("vlm-key=" in the query), which frames of other origins inside it never learn.
struct MediaDocument {
    std::string address;
    std::string key;
};

// Serves the scheme to the views of the default context, from these drives, to the documents
// `trustedDocument` names: their reads (requests that name an origin) only when they are their own,
// their pictures and players whatever asks, since no other origin can read what those get. Until
// stopServingMedia, `drives` must live.
// `embedded` gives the picture a title carries, for its thumbnail (the album's cover).
void serveMedia(const platform::DriveMap& drives,
                std::function<std::optional<MediaDocument>(WebKitWebView*)> trustedDocument,
                EmbeddedPicture embedded = {});
void stopServingMedia();

}  // namespace vlm::web
