#pragma once
// The XML transfer document: one page of a list query as ROW elements under a ROWDATA root. Its text is
// the answer sent to the page, and it is written as "CurrentXmltransfert.xml" in the program folder for
// the page to read.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/drives/FileSystem.h"

namespace vlm::library {

class TransferDocument {
public:
    static constexpr std::string_view kFileName = "CurrentXmltransfert.xml";

    // The play-list document carries a declaration and its file is UTF-16; the others have neither.
    TransferDocument(std::string rowDataType, std::optional<long long> totalCount, bool playList = false);

    // Attributes in the order given; values as the page is to read them (page form where it applies).
    void addRow(const std::vector<std::pair<std::string_view, std::string>>& attributes);
    std::size_t rows() const { return rows_; }

    // The document as the answer's text (its declaration, if any, naming UTF-8).
    std::string text() const;
    // Writes the file in the program folder (Windows form, trailing "\"), replacing it atomically.
    void save(const platform::FileSystem& files, const std::string& programFolder) const;

private:
    std::string serialise(std::string_view encoding) const;

    std::string root_;
    std::string body_;
    std::size_t rows_ = 0;
    bool playList_;
};

}  // namespace vlm::library
