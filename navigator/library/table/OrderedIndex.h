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

// An index entry: the record and an order-preserving summary of its key. Two entries whose prefixes
// differ are in prefix order, so most comparisons never touch the records themselves.
struct Entry {
    std::uint64_t prefix;
    RecId id;
};

class OrderedIndex {
public:
    static constexpr std::size_t kSplitAt = 512;

    std::size_t size() const { return size_; }

    void clear() {
        blocks_.clear();
        maxes_.clear();
        size_ = 0;
        startsValid_ = false;
    }

    // Replaces the content with entries already in order.
    void assign(const std::vector<Entry>& sorted) {
        clear();
        for (std::size_t i = 0; i < sorted.size(); i += kSplitAt / 2)
            blocks_.emplace_back(
                sorted.begin() + static_cast<std::ptrdiff_t>(i),
                sorted.begin() + static_cast<std::ptrdiff_t>(std::min(sorted.size(), i + kSplitAt / 2)));
        for (const auto& blk : blocks_) maxes_.push_back(blk.back());
        size_ = sorted.size();
    }

    // The first position whose id is not `before` the sought place.
    template <class Before>
    std::size_t lowerBound(Before before) const {
        std::size_t b = blockFor(before);
        if (b == blocks_.size()) return size_;
        const auto& blk = blocks_[b];
        auto off = std::partition_point(blk.begin(), blk.end(), before) - blk.begin();
        ensureStarts();
        return starts_[b] + static_cast<std::size_t>(off);
    }

    template <class Less>
    void insert(Entry e, Less less) {
        auto before = [&](const Entry& x) { return less(x, e); };
        if (blocks_.empty()) {
            blocks_.emplace_back();
            maxes_.push_back(e);
        }
        std::size_t b = std::min(blockFor(before), blocks_.size() - 1);
        auto& blk = blocks_[b];
        blk.insert(std::partition_point(blk.begin(), blk.end(), before), e);
        maxes_[b] = blk.back();
        if (blk.size() >= kSplitAt) {
            std::vector<Entry> upper(blk.begin() + kSplitAt / 2, blk.end());
            blk.resize(kSplitAt / 2);
            maxes_[b] = blk.back();
            maxes_.insert(maxes_.begin() + static_cast<std::ptrdiff_t>(b) + 1, upper.back());
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
        }
        ++size_;
        startsValid_ = false;
    }

    // False when the entry is not in the index.
    template <class Less>
    bool erase(Entry e, Less less) {
        auto before = [&](const Entry& x) { return less(x, e); };
        std::size_t b = blockFor(before);
        if (b == blocks_.size()) return false;
        auto& blk = blocks_[b];
        auto it = std::partition_point(blk.begin(), blk.end(), before);
        if (it == blk.end() || it->id != e.id) return false;
        blk.erase(it);
        if (blk.empty()) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
            maxes_.erase(maxes_.begin() + static_cast<std::ptrdiff_t>(b));
        } else {
            maxes_[b] = blk.back();
        }
        --size_;
        startsValid_ = false;
        return true;
    }

    RecId at(std::size_t pos) const {
        auto [b, off] = locate(pos);
        return blocks_[b][off].id;
    }

    // Block and offset of a position (pos < size()).
    std::pair<std::size_t, std::size_t> locate(std::size_t pos) const {
        ensureStarts();
        auto b = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) -
                                          starts_.begin()) -
                 1;
        return {b, pos - starts_[b]};
    }

    template <class F>
    void forEach(F f) const {
        for (const auto& blk : blocks_)
            for (const Entry& e : blk) f(e);
    }

    // Changes entries in place; `f` must keep them in the same order.
    template <class F>
    void rewrite(F f) {
        for (auto& blk : blocks_)
            for (Entry& e : blk) f(e);
        for (std::size_t b = 0; b < blocks_.size(); ++b) maxes_[b] = blocks_[b].back();
    }

private:
    // The first block whose last entry is not `before`; the blocks' last entries are kept side by side
    // so that this search stays in one stretch of memory.
    template <class Before>
    std::size_t blockFor(Before before) const {
        return static_cast<std::size_t>(std::partition_point(maxes_.begin(), maxes_.end(), before) -
                                        maxes_.begin());
    }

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

    std::vector<std::vector<Entry>> blocks_;
    std::vector<Entry> maxes_;  // the last entry of each block
    std::size_t size_ = 0;
    mutable std::vector<std::size_t> starts_;
    mutable bool startsValid_ = false;
};

}  // namespace vlm::library::detail
