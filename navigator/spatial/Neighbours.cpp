#include "navigator/spatial/Neighbours.h"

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

struct Span {
    std::int64_t from, to;
};

bool overlap(Span a, Span b) { return a.from <= b.to && b.from <= a.to; }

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
        case kRight: out[0] = {right, top}, out[1] = {right, midY}, out[2] = {right, bottom}; break;
        case kLeft: out[0] = {left, top}, out[1] = {left, midY}, out[2] = {left, bottom}; break;
        case kUp: out[0] = {left, top}, out[1] = {midX, top}, out[2] = {right, top}; break;
        case kDown: out[0] = {left, bottom}, out[1] = {midX, bottom}, out[2] = {right, bottom}; break;
        case kDirections: break;
    }
}

Direction opposite(Direction d) {
    switch (d) {
        case kRight: return kLeft;
        case kLeft: return kRight;
        case kUp: return kDown;
        default: return kUp;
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


class NeighbourFinder {
public:
    explicit NeighbourFinder(VlmHtmlList& list) : list_(list) {}

    void computeFor(VlmHtmlListItem& c) {
        for (int d = 0; d < kDirections; ++d) band_[d].clear(), free_[d].clear();
        const Span cH{c.Left, std::int64_t{c.Left} + c.Width};
        const Span cV{c.Top, std::int64_t{c.Top} + c.Height};
        for (int n = 0; n < list_.Count(); ++n) {
            VlmHtmlListItem& p = list_.Item(n);
            if (&p == &c) continue;
            const Span pH{p.Left, std::int64_t{p.Left} + p.Width};
            const Span pV{p.Top, std::int64_t{p.Top} + p.Height};
            if (pH.from >= cH.to) consider(kRight, p, overlap(cV, pV), std::int64_t{c.Left} - p.Left);
            if (cH.from >= pH.to) consider(kLeft, p, overlap(cV, pV), std::int64_t{c.Left} - pH.to);
            if (cV.from >= pV.to) consider(kUp, p, overlap(cH, pH), std::int64_t{c.Top} - p.Top);
            if (pV.from >= cV.to) consider(kDown, p, overlap(cH, pH), cV.to - p.Top);
        }
        c.RightNeighbour = choose(c, kRight);
        c.LeftNeighbour = choose(c, kLeft);
        c.UpNeighbour = choose(c, kUp);
        c.DownNeighbour = choose(c, kDown);
    }

private:
    void consider(Direction d, VlmHtmlListItem& p, bool inBand, std::int64_t primary) {
        VlmHtmlListDstItem candidate;
        candidate.Item = &p;
        if (inBand) {
            candidate.Primary = clampToInt(primary < 0 ? -primary : primary);
            band_[d].push_back(candidate);
        } else {
            free_[d].push_back(candidate);  // its distance is only needed when the band is empty
        }
    }

    VlmHtmlListItem* choose(const VlmHtmlListItem& c, Direction d) {
        if (!band_[d].empty()) return firstAfterHoareQuickSort(band_[d], &VlmHtmlListDstItem::Primary);
        if (free_[d].empty()) return nullptr;
        for (VlmHtmlListDstItem& candidate : free_[d]) candidate.Distance = edgeDistance(c, *candidate.Item, d);
        return firstAfterHoareQuickSort(free_[d], &VlmHtmlListDstItem::Distance);
    }

    VlmHtmlList& list_;
    std::vector<VlmHtmlListDstItem> band_[kDirections];
    std::vector<VlmHtmlListDstItem> free_[kDirections];
};

}  // namespace

int halfRoundedToEven(int n) { return static_cast<int>(std::nearbyint(n / 2.0)); }

void hoareQuickSort(std::vector<VlmHtmlListDstItem>& list, DstKey key) {
    if (list.size() > 1) quickSort(list, key, 0, static_cast<int>(list.size()) - 1);
}

VlmHtmlListItem* firstAfterHoareQuickSort(std::vector<VlmHtmlListDstItem>& list, DstKey key) {
    if (list.empty()) return nullptr;
    // A unique smallest key ends first whatever the sort does; only ties need the sort's own steps.
    size_t best = 0;
    int ties = 1;
    for (size_t k = 1; k < list.size(); ++k) {
        if (list[k].*key < list[best].*key) best = k, ties = 1;
        else if (list[k].*key == list[best].*key) ++ties;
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
    for (int n = 0; n < list.Count(); ++n) finder.computeFor(list.Item(n));
}

}  // namespace vlm::spatial
