#pragma once
// The library seen as a tree of folders by the pages: the current attribute and media type, one page of a
// parent list (albums, artists, genres, picture and video folders), one page of a folder's content, and
// the details of one media record. Every list answer is the XML transfer document, also written as the
// transfer file for the page to read.

#include <functional>
#include <string>
#include <string_view>

#include "navigator/library/LibraryContext.h"

namespace vlm::library {

class LibraryQueries {
public:
    // The play list's page (document or inline answer, as the ParseResultInXml setting asks) is made by
    // the play list itself; the folder query of the "PLAYLIST" media type hands over to it.
    using PlayListPage = std::function<std::string(int nbitems, std::string_view idataindex, int offset,
                                                   std::string_view sDataType)>;

    LibraryQueries(LibraryContext& context, PlayListPage playListPage);

    // Stores the attribute and the media type (upper-cased, trimmed), selects the table set and answers
    // the matching count as a counted field ("0010" when no count applies).
    std::string delphi_MBConfigure(std::string_view sAttribute, std::string_view sMediaType);

    // One page of the parent list of the current configuration; "" (and no document) for a pair that
    // has none. `order` "DATE" sorts the folder lists newest first, anything else by display name.
    std::string delphi_MBLoadParentFolderData(int nbitems, std::string_view idataindex, int offset,
                                              std::string_view order);

    // One page of a folder's content: sdatakey names the kind of parent, sParentFolder its ident (two
    // idents joined by a middle dot for the pairs). Throws, writing no document, when a parent ident is
    // empty or not an integer. "" (and no document) for a key or data type that has no query.
    std::string delphi_MBLoadFolderData(int nbitems, std::string_view idataindex, std::string_view sdatakey,
                                        std::string_view sParentFolder, std::string_view sDataType,
                                        std::string_view sSortType, int offset);

    // Counted fields of the media record iOffset records away from iMediaId (pictures walk their folder
    // in file-name order), one per data type asked for; "0" when the record is not there or nothing
    // was asked for that exists.
    std::string delphi_MBGetMediaInfo(int iMediaId, int iOffset, std::string_view sDataType);

    const std::string& Attribute() const { return attribute_; }
    const std::string& MediaType() const { return mediaType_; }

private:
    struct Query;

    std::string run(const Query& query, int nbitems, std::string_view idataindex, int offset);
    std::string mediaQuery(std::string_view name, std::string_view rowDataType, std::string filter,
                           std::string_view index, int nbitems, std::string_view idataindex, int offset);
    std::string audioFolderQuery(int nbitems, std::string_view idataindex, std::string_view sdatakey,
                                 std::string_view sParentFolder, std::string_view sDataType,
                                 std::string_view sortIndex, int offset);
    std::string albumDurationOf(int albumIdent);
    bool audio() const;
    bool pictures() const;
    bool videos() const;

    LibraryContext& ctx_;
    PlayListPage playListPage_;
    std::string attribute_;
    std::string mediaType_;
};

}  // namespace vlm::library
