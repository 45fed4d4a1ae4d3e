#pragma once
// One page of a list: the rows from an anchor record and an offset, always a full page at the end, each
// row linked to its neighbours by key. Every list answer and the play list page this way.

#include <functional>
#include <string>
#include <string_view>

#include "navigator/library/table/Table.h"

namespace vlm::library {

struct PageRequest {
    int nbitems = 0;                     // rows wanted; none for 0 or less
    std::string_view anchor;             // key of the anchor record; "0", empty or not a number: none
    int offset = 0;                      // move from the anchor (or from the first record)
    bool lastPageWithoutAnchor = false;  // the play list shows its last page when the anchor is gone
};

// Moves from the table's current record as a page's offset asks: from an anchor record, offset − 1 and
// then one more when that move stayed inside the table; from the first record, offset − 1 only. The
// step never leaves the integer range, whatever offset a page sends.
void moveByOffset(Table& table, int offset, bool fromAnchor);

// Calls writeRow for each row of the page, in the table's current order and filter, with the table on
// that row and the keys of the rows (or records) before and after it ("" when there is none).
void writePage(
    Table& table, std::string_view keyField, const PageRequest& request,
    const std::function<void(Table&, const std::string& previous, const std::string& next)>& writeRow);

}  // namespace vlm::library
