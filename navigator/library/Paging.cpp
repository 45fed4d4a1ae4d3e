#include "navigator/library/Paging.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "navigator/library/Tdmml.h"
#include "platform/text/Text.h"

namespace vlm::library {

void moveByOffset(Table& t, int offset, bool fromAnchor) {
    if (offset == 0) return;
    const int before = offset == std::numeric_limits<int>::min() ? offset : offset - 1;
    if (Tdmml::MoveBy(t, before) && fromAnchor) t.next();
}

void writePage(
    Table& t, std::string_view keyField, const PageRequest& request,
    const std::function<void(Table&, const std::string& previous, const std::string& next)>& writeRow) {
    const int count = t.recordCount();
    if (count == 0 || request.nbitems <= 0) return;
    int start;
    auto anchor = text::parseInt32(request.anchor);
    if (anchor && *anchor != 0) {
        if (t.locate(keyField, *anchor)) {
            moveByOffset(t, request.offset, true);
            start = t.recNo();
        } else if (request.lastPageWithoutAnchor) {
            start = count;  // the full-page rule below turns this into the last page
        } else {
            return;
        }
    } else {
        t.first();
        moveByOffset(t, request.offset, false);
        start = t.recNo();
    }
    // A page at the end is always full: it holds the last nbitems records.
    const int rows = std::min(request.nbitems, count);
    if (count - start + 1 < rows) start = count - rows + 1;

    // The keys from the record before the page to the record after it.
    const int first = std::max(1, start - 1), last = std::min(count, start + rows);
    std::vector<std::string> keys;
    t.setRecNo(first);
    for (int n = first; n <= last && !t.eof(); ++n) {
        keys.push_back(t.asString(keyField));
        t.next();
    }
    auto keyAt = [&](int recNo) {
        auto i = static_cast<std::size_t>(recNo - first);
        return recNo < first || i >= keys.size() ? std::string() : keys[i];
    };
    t.setRecNo(start);
    for (int n = start; n < start + rows; ++n) {
        writeRow(t, keyAt(n - 1), keyAt(n + 1));
        t.next();
    }
}

}  // namespace vlm::library
