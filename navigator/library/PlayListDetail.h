#pragma once
// What the play list's source files share: its orders and the media table's borrowed view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "navigator/library/PageForm.h"
#include "navigator/library/table/Table.h"

namespace vlm::library::playlist_detail {

inline constexpr std::string_view kPositionOrder = "cdmediaPlayListIndex4";

// The media table's index, filter and current record, given back when the guard ends; the filter is
// then off, as every operation here leaves it.
class MediaView {
public:
    explicit MediaView(Table& t) : t_(t), index_(t.indexName()), filter_(t.filter()) {
        if (t.recNo() > 0) ident_ = t.asInteger("Ident");
    }
    ~MediaView() {
        try {
            if (t_.state() != Table::State::Browse) t_.cancel();
            t_.setFiltered(false);
            t_.setFilter(filter_);
            t_.setIndexName("ixmediabibident");
            if (ident_) t_.findKey({Value(std::int32_t{*ident_})});
            t_.setIndexName(index_);
        } catch (...) {
            // The view is a courtesy to the next user of the table, never a reason to fail.
        }
    }
    MediaView(const MediaView&) = delete;
    MediaView& operator=(const MediaView&) = delete;

    void filterBy(const std::string& text) {
        t_.setFiltered(false);
        t_.setFilter(text);
        t_.setFiltered(true);
    }

private:
    Table& t_;
    std::string index_, filter_;
    std::optional<int> ident_;
};

}  // namespace vlm::library::playlist_detail
