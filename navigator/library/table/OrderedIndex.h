#pragma once
// A sorted sequence of record numbers kept in blocks, so that an insert or erase moves at most a block
// and positions can still be found by counting blocks: the index structure behind every table index.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vlm::library::detail {

using RecId = std::uint32_t;

class OrderedIndex {
public:
    static constexpr std::size_t kSplitAt = 512;

    std::size_t size() const { return size_; }

    void clear() {
        blocks_.clear();
        size_ = 0;
        startsValid_ = false;
    }

    // Replaces the content with ids already in order.
    void assign(const std::vector<RecId>& sorted) {
        clear();
        for (std::size_t i = 0; i < sorted.size(); i += kSplitAt / 2)
            blocks_.emplace_back(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                                 sorted.begin() + static_cast<std::ptrdiff_t>(std::min(sorted.size(), i + kSplitAt / 2)));
        size_ = sorted.size();
    }

    // The first position whose id is not `before` the sought place.
    template <class Before>
    std::size_t lowerBound(Before before) const {
        auto b = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<RecId>& blk) { return before(blk.back()); });
        if (b == blocks_.end()) return size_;
        auto off = std::partition_point(b->begin(), b->end(), before) - b->begin();
        ensureStarts();
        return starts_[static_cast<std::size_t>(b - blocks_.begin())] + static_cast<std::size_t>(off);
    }

    template <class Less>
    void insert(RecId id, Less less) {
        auto before = [&](RecId x) { return less(x, id); };
        auto b = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<RecId>& blk) { return before(blk.back()); });
        if (blocks_.empty()) {
            blocks_.emplace_back();
            b = blocks_.begin();
        } else if (b == blocks_.end()) {
            --b;
        }
        b->insert(std::partition_point(b->begin(), b->end(), before), id);
        if (b->size() >= kSplitAt) {
            std::vector<RecId> upper(b->begin() + kSplitAt / 2, b->end());
            b->resize(kSplitAt / 2);
            blocks_.insert(b + 1, std::move(upper));
        }
        ++size_;
        startsValid_ = false;
    }

    // False when the id is not in the index.
    template <class Less>
    bool erase(RecId id, Less less) {
        auto before = [&](RecId x) { return less(x, id); };
        auto b = std::partition_point(blocks_.begin(), blocks_.end(),
                                      [&](const std::vector<RecId>& blk) { return before(blk.back()); });
        if (b == blocks_.end()) return false;
        auto it = std::partition_point(b->begin(), b->end(), before);
        if (it == b->end() || *it != id) return false;
        b->erase(it);
        if (b->empty()) blocks_.erase(b);
        --size_;
        startsValid_ = false;
        return true;
    }

    RecId at(std::size_t pos) const {
        auto [b, off] = locate(pos);
        return blocks_[b][off];
    }

    // Block and offset of a position (pos < size()).
    std::pair<std::size_t, std::size_t> locate(std::size_t pos) const {
        ensureStarts();
        auto b = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
        return {b, pos - starts_[b]};
    }

    const std::vector<std::vector<RecId>>& blocks() const { return blocks_; }

private:
    void ensureStarts() const {
        if (startsValid_) return;
        starts_.resize(blocks_.size());
        std::size_t n = 0;
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            starts_[i] = n;
            n += blocks_[i].size();
        }
        startsValid_ = true;
    }

    std::vector<std::vector<RecId>> blocks_;
    std::size_t size_ = 0;
    mutable std::vector<std::size_t> starts_;
    mutable bool startsValid_ = false;
};

}  // namespace vlm::library::detail
