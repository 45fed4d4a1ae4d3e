/*
 * Builds a transfer document as text. The constructor opens the ROWDATA root with its escaped
 * attributes, and each addRow appends a self-closing ROW to the body and counts it. serialise
 * joins the root and the body, adding a declaration only for a play list. text gives the UTF-8
 * form, and save writes the document atomically as kFileName in the program folder.
 */
#include "navigator/library/TransferDocument.h"

#include "platform/text/Text.h"

namespace vlm::library {

namespace {

// Line breaks in values go out as references: the answer's line breaks are removed on its way into the page.
void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out.push_back(' ');
    out.append(name);
    out += "=\"";
    text::appendXmlEscaped(out, value);
    out.push_back('"');
}

}  // namespace

TransferDocument::TransferDocument(std::string rowDataType, std::optional<long long> totalCount,
                                   bool playList)
    : playList_(playList) {
    root_ = "<ROWDATA";
    appendAttribute(root_, "ROWDATATYPE", rowDataType);
    // ROWTOTALCOUNT is written only when a count is given; a count of 0 is still written as "0".
    if (totalCount) appendAttribute(root_, "ROWTOTALCOUNT", std::to_string(*totalCount));
}

void TransferDocument::addRow(const std::vector<std::pair<std::string_view, std::string>>& attributes) {
    body_ += "<ROW";
    for (const auto& [name, value] : attributes) appendAttribute(body_, name, value);
    body_ += "/>";
    ++rows_;
}

std::string TransferDocument::serialise(std::string_view encoding) const {
    std::string out;
    if (playList_) {
        out = "<?xml version=\"1.0\" encoding=\"";
        out.append(encoding);
        out += "\" standalone=\"yes\"?>\r\n";
    }
    out += root_;
    // With no rows the root closes itself, e.g. <ROWDATA ROWDATATYPE="x"/>; otherwise the ROW
    // elements sit between its tags.
    out += rows_ ? ">" + body_ + "</ROWDATA>" : "/>";
    return out;
}

std::string TransferDocument::text() const {
    return serialise("UTF-8");
}

void TransferDocument::save(const platform::FileSystem& files, const std::string& programFolder) const {
    const std::string file = programFolder + std::string(kFileName);
    if (playList_) {
        // FF FE is the UTF-16LE byte-order mark, and it agrees with the declaration, which names
        // UTF-16 here.
        files.writeFileAtomically(file, "\xFF\xFE" + text::utf8ToUtf16le(serialise("UTF-16")));
    } else {
        files.writeFileAtomically(file, text());
    }
}

}  // namespace vlm::library
