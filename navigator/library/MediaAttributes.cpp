/*
 * Turns one attribute of a table's current record into answer text, chosen by the attribute's
 * MediaSource. fieldAnswerValue serves the counted-field answers and documentValue serves the
 * transfer documents. Both functions first read the column as a string, so the table must already
 * sit on the record.
 */
#include "navigator/library/MediaAttributes.h"

#include "navigator/library/PageForm.h"
#include "navigator/library/table/Table.h"

namespace vlm::library {

namespace {

// Five digits with leading zeros; a longer ident keeps its first five.
std::string fiveDigits(int ident) {
    std::string s = std::to_string(ident);
    // An ident of 42 becomes "00042".
    if (s.size() < 5) s.insert(0, 5 - s.size(), '0');
    return s.substr(0, 5);
}

}  // namespace

std::string fieldAnswerValue(Table& t, const MediaAttribute& attribute, const PlaceRules& places) {
    const std::string stored = t.asString(attribute.column);
    switch (attribute.source) {
        case MediaSource::Text:
            break;
        case MediaSource::Folder:
            return forwardSlashes(places.folder(stored));
        case MediaSource::Drive:
            return places.drive(stored);
        case MediaSource::FileName:
            return forwardSlashes(stored);
        case MediaSource::Duration:
            return shortDuration(durationMilliseconds(stored));
    }
    // Only a Text attribute gets here, because every other case returns. A stored title "Song"
    // with ident 7 answers "Song00007".
    return attribute.word == "TITLE" ? stored + fiveDigits(t.asInteger("Ident")) : stored;
}

std::string documentValue(Table& t, const MediaAttribute& attribute, const PlaceRules& places,
                          DurationForm duration) {
    const std::string stored = t.asString(attribute.column);
    switch (attribute.source) {
        case MediaSource::Text:
            return pageForm(stored);
        case MediaSource::Folder:
            return pagePath(places.folder(stored));
        case MediaSource::Drive:
            return pageForm(places.drive(stored));
        case MediaSource::FileName:
            return pagePath(stored);
        case MediaSource::Duration:
            return duration(durationMilliseconds(stored));
    }
    // Reached only by a value outside the five enumerators.
    return {};
}

}  // namespace vlm::library
