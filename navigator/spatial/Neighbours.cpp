#include "navigator/spatial/Neighbours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "navigator/spatial/VlmHtmlList.h"

namespace vlm::spatial {

namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();

int clampToInt(std::int64_t v) {
    if (v > kMaxInt) return kMaxInt;
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// One partition step over [l, r]: returns the crossing indexes (j, i) with j < i.
std::pair<int, int> partition(std::vector<VlmHtmlListDstItem>& list, DstKey key, int l, int r) {
    auto at = [&list, key](int k) -> int { return list[static_cast<size_t>(k)].*key; };
    int i = l;
    int j = r;
    const int pivot = at((l + r) >> 1);
    do {
        while (at(i) < pivot) ++i;
        while (at(j) > pivot) --j;
        if (i <= j) {
            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    return {j, i};
}

void quickSort(std::vector<VlmHtmlListDstItem>& list, DstKey key, int l, int r) {
    int i = 0;
    do {
        int j = 0;
        std::tie(j, i) = partition(list, key, l, r);
        if (l < j) quickSort(list, key, l, j);
        l = i;
    } while (i < r);
}

struct Point {
    std::int64_t x, y;
};

enum Direction { kRight, kLeft, kUp, kDown, kDirections };

// The three points of an item's edge facing the given side.
void edgePoints(const VlmHtmlListItem& it, Direction side, Point out[3]) {
    const std::int64_t left = it.Left, top = it.Top;
    const std::int64_t right = left + it.Width, bottom = top + it.Height;
    const std::int64_t midY = top + halfRoundedToEven(it.Height);
    const std::int64_t midX = left + halfRoundedToEven(it.Width);
    switch (side) {
        case kRight:
            out[0] = {right, top}, out[1] = {right, midY}, out[2] = {right, bottom};
            break;
        case kLeft:
            out[0] = {left, top}, out[1] = {left, midY}, out[2] = {left, bottom};
            break;
        case kUp:
            out[0] = {left, top}, out[1] = {midX, top}, out[2] = {right, top};
            break;
        case kDown:
            out[0] = {left, bottom}, out[1] = {midX, bottom}, out[2] = {right, bottom};
            break;
        case kDirections:
            break;
    }
}

Direction opposite(Direction d) {
    switch (d) {
        case kRight:
            return kLeft;
        case kLeft:
            return kRight;
        case kUp:
            return kDown;
        default:
            return kUp;
    }
}

// Smallest distance between the facing edges' points, rounded. Squares are summed wide enough that
// boxes far apart on a long page cannot wrap around to a small or negative sum.
int edgeDistance(const VlmHtmlListItem& c, const VlmHtmlListItem& p, Direction d) {
    Point pc[3], pp[3];
    edgePoints(c, d, pc);
    edgePoints(p, opposite(d), pp);
    long double best = kMaxInt;
    for (const Point& a : pc) {
        for (const Point& b : pp) {
            const long double dx = static_cast<long double>(a.x - b.x);
            const long double dy = static_cast<long double>(a.y - b.y);
            const long double dist = std::sqrt(dx * dx + dy * dy);
            if (dist < best) best = dist;
        }
    }
    return static_cast<int>(std::nearbyintl(best));
}

// An item's box as closed spans, wide enough that edges of extreme boxes cannot overflow.
struct Spans {
    std::int64_t left, right, top, bottom;
    bool qualifies(const Spans& c, Direction d) const {
        switch (d) {
            case kRight:
                return left >= c.right;
            case kLeft:
                return c.left >= right;
            case kUp:
                return c.top >= bottom;
            case kDown:
                return top >= c.bottom;
            case kDirections:
                break;
        }
        return false;
    }
    bool inBand(const Spans& c, Direction d) const {
        return d == kRight || d == kLeft ? c.top <= bottom && top <= c.bottom
                                         : c.left <= right && left <= c.right;
    }
};

// Items ordered along one axis, to find those whose span can overlap a given span without looking at
// every item of the page.
class AxisIndex {
public:
    AxisIndex(const std::vector<Spans>& spans, std::int64_t Spans::*from, std::int64_t Spans::*to)
        : from_(from), to_(to) {
        order_.resize(spans.size());
        for (size_t k = 0; k < spans.size(); ++k) order_[k] = static_cast<std::uint32_t>(k);
        std::sort(order_.begin(), order_.end(),
                  [&](auto a, auto b) { return spans[a].*from < spans[b].*from; });
        starts_.reserve(spans.size());
        for (auto k : order_) {
            starts_.push_back(spans[k].*from);
            longest_ = std::max(longest_, spans[k].*to - spans[k].*from);
        }
    }

    // The items whose span shares a point with [lo, hi], in list order.
    void overlapping(const std::vector<Spans>& spans, std::int64_t lo, std::int64_t hi,
                     std::vector<std::uint32_t>& out) const {
        out.clear();
        auto first = std::lower_bound(starts_.begin(), starts_.end(), lo - longest_);
        auto last = std::upper_bound(starts_.begin(), starts_.end(), hi);
        for (auto at = first; at != last; ++at) {
            const std::uint32_t k = order_[static_cast<size_t>(at - starts_.begin())];
            if (spans[k].*to_ >= lo) out.push_back(k);
        }
        std::sort(out.begin(), out.end());
    }

private:
    std::int64_t Spans::*from_;
    std::int64_t Spans::*to_;
    std::vector<std::uint32_t> order_;
    std::vector<std::int64_t> starts_;
    std::int64_t longest_ = 0;
};

// How many values of a sorted list are >= v (or <= v).
size_t countAtLeast(const std::vector<std::int64_t>& sorted, std::int64_t v) {
    return static_cast<size_t>(sorted.end() - std::lower_bound(sorted.begin(), sorted.end(), v));
}
size_t countAtMost(const std::vector<std::int64_t>& sorted, std::int64_t v) {
    return static_cast<size_t>(std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin());
}

std::vector<std::int64_t> sortedValues(const std::vector<Spans>& spans, std::int64_t Spans::*field) {
    std::vector<std::int64_t> v;
    v.reserve(spans.size());
    for (const Spans& s : spans) v.push_back(s.*field);
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Spans> spansOf(const VlmHtmlList& list) {
    std::vector<Spans> spans;
    spans.reserve(list.Items.size());
    for (const auto& it : list.Items)
        spans.push_back(
            {it->Left, std::int64_t{it->Left} + it->Width, it->Top, std::int64_t{it->Top} + it->Height});
    return spans;
}

// Band candidates come from the items overlapping the current one's rows or columns; whether any
// candidate lies outside a band is a matter of counting the items beyond the facing edge.
class NeighbourFinder {
public:
    explicit NeighbourFinder(VlmHtmlList& list)
        : list_(list),
          spans_(spansOf(list)),
          rows_(spans_, &Spans::top, &Spans::bottom),
          columns_(spans_, &Spans::left, &Spans::right),
          lefts_(sortedValues(spans_, &Spans::left)),
          rights_(sortedValues(spans_, &Spans::right)),
          tops_(sortedValues(spans_, &Spans::top)),
          bottoms_(sortedValues(spans_, &Spans::bottom)) {}

    void computeFor(size_t ci) {
        VlmHtmlListItem& c = *list_.Items[ci];
        const Spans& cs = spans_[ci];
        for (auto& band : band_) band.clear();
        rows_.overlapping(spans_, cs.top, cs.bottom, near_);
        for (std::uint32_t k : near_) {
            if (k == ci) continue;
            if (spans_[k].qualifies(cs, kRight))
                band_[kRight].push_back({primary(cs, spans_[k], kRight), 0, item(k)});
            if (spans_[k].qualifies(cs, kLeft))
                band_[kLeft].push_back({primary(cs, spans_[k], kLeft), 0, item(k)});
        }
        columns_.overlapping(spans_, cs.left, cs.right, near_);
        for (std::uint32_t k : near_) {
            if (k == ci) continue;
            if (spans_[k].qualifies(cs, kUp)) band_[kUp].push_back({primary(cs, spans_[k], kUp), 0, item(k)});
            if (spans_[k].qualifies(cs, kDown))
                band_[kDown].push_back({primary(cs, spans_[k], kDown), 0, item(k)});
        }
        // The item itself qualifies in a direction when it has no width or height; it is never a candidate.
        auto beyond = [&](size_t count, Direction d) { return count - (cs.qualifies(cs, d) ? 1 : 0); };
        c.RightNeighbour = choose(ci, kRight, beyond(countAtLeast(lefts_, cs.right), kRight));
        c.LeftNeighbour = choose(ci, kLeft, beyond(countAtMost(rights_, cs.left), kLeft));
        c.UpNeighbour = choose(ci, kUp, beyond(countAtMost(bottoms_, cs.top), kUp));
        c.DownNeighbour = choose(ci, kDown, beyond(countAtLeast(tops_, cs.bottom), kDown));
    }

private:
    static int primary(const Spans& c, const Spans& p, Direction d) {
        std::int64_t v = 0;
        switch (d) {
            case kRight:
                v = c.left - p.left;
                break;
            case kLeft:
                v = c.left - p.right;
                break;
            case kUp:
                v = c.top - p.top;
                break;
            case kDown:
                v = c.bottom - p.top;
                break;
            case kDirections:
                break;
        }
        return clampToInt(v < 0 ? -v : v);
    }

    // The band's nearest; without one, the nearest candidate outside the band. Those are gathered
    // only here, since a direction with an empty band is the rare case.
    VlmHtmlListItem* item(std::uint32_t k) const { return list_.Items[k].get(); }

    VlmHtmlListItem* choose(size_t ci, Direction d, size_t qualifying) {
        if (!band_[d].empty()) return firstAfterHoareQuickSort(band_[d], &VlmHtmlListDstItem::Primary);
        if (qualifying == 0) return nullptr;
        const Spans& cs = spans_[ci];
        free_.clear();
        for (size_t k = 0; k < spans_.size(); ++k) {
            if (k == ci || !spans_[k].qualifies(cs, d) || spans_[k].inBand(cs, d)) continue;
            free_.push_back(
                {2147483647, edgeDistance(*list_.Items[ci], *list_.Items[k], d), list_.Items[k].get()});
        }
        return firstAfterHoareQuickSort(free_, &VlmHtmlListDstItem::Distance);
    }

    VlmHtmlList& list_;
    std::vector<Spans> spans_;
    AxisIndex rows_, columns_;
    std::vector<std::int64_t> lefts_, rights_, tops_, bottoms_;
    std::vector<std::uint32_t> near_;
    std::vector<VlmHtmlListDstItem> band_[kDirections];
    std::vector<VlmHtmlListDstItem> free_;
};

}  // namespace

int halfRoundedToEven(int n) {
    return static_cast<int>(std::nearbyint(n / 2.0));
}

void hoareQuickSort(std::vector<VlmHtmlListDstItem>& list, DstKey key) {
    if (list.size() > 1) quickSort(list, key, 0, static_cast<int>(list.size()) - 1);
}

VlmHtmlListItem* firstAfterHoareQuickSort(std::vector<VlmHtmlListDstItem>& list, DstKey key) {
    if (list.empty()) return nullptr;
    // A unique smallest key ends first whatever the sort does; only ties need the sort's own steps.
    size_t best = 0;
    int ties = 1;
    for (size_t k = 1; k < list.size(); ++k) {
        if (list[k].*key < list[best].*key)
            best = k, ties = 1;
        else if (list[k].*key == list[best].*key)
            ++ties;
    }
    if (ties == 1) return list[best].Item;
    // Nothing reaches the first place after the first partition's left part is sorted, so following
    // the left parts alone leaves the same element there as the whole sort.
    int r = static_cast<int>(list.size()) - 1;
    while (r > 0) r = partition(list, key, 0, r).first;
    return list[0].Item;
}

void ComputeNeighbours(VlmHtmlList& list) {
    NeighbourFinder finder(list);
    for (size_t n = 0; n < list.Items.size(); ++n) finder.computeFor(n);
}

}  // namespace vlm::spatial
