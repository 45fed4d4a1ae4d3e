/*
 * Checks ComputeNeighbours on hand-placed and random boxes. build turns boxes into link items, and
 * each item's four neighbour pointers are read back as list positions, with -1 for none. Each rule
 * has its own test, and halfRoundedToEven and the partial quick sort get separate checks.
 * literalNeighbour restates the whole rule set: first the perpendicular band by an edge gap,
 * otherwise the shortest distance between facing edges. Random pages are then compared against it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "navigator/spatial/Neighbours.h"
#include "navigator/spatial/VlmHtmlList.h"

namespace vlm::spatial {
namespace {

struct Box {
    int left, top, width, height;
};

// A list of links with the given boxes, neighbours computed.
void build(VlmHtmlList& list, std::initializer_list<Box> boxes) {
    // ElementIndex counts up in the order given, so box n is link n.
    int index = 0;
    for (const Box& b : boxes) {
        VlmHtmlListItem item;
        item.Left = b.left, item.Top = b.top, item.Width = b.width, item.Height = b.height;
        item.Kind = "LINKS";
        item.ElementIndex = index++;
        list.add(std::move(item));
    }
    ComputeNeighbours(list);
}

// Maps null to -1 so that expectations can state a missing neighbour as a number.
int position(const VlmHtmlListItem* item) {
    return item == nullptr ? -1 : item->ListIndex;
}

struct Neighbours {
    int left, right, up, down;
};

Neighbours neighboursOf(VlmHtmlList& list, int n) {
    VlmHtmlListItem& it = list.Item(n);
    return {position(it.LeftNeighbour), position(it.RightNeighbour), position(it.UpNeighbour),
            position(it.DownNeighbour)};
}

void expectNeighbours(VlmHtmlList& list, int n, Neighbours want) {
    const Neighbours got = neighboursOf(list, n);
    EXPECT_EQ(got.left, want.left) << "left of " << n;
    EXPECT_EQ(got.right, want.right) << "right of " << n;
    EXPECT_EQ(got.up, want.up) << "up of " << n;
    EXPECT_EQ(got.down, want.down) << "down of " << n;
}

TEST(ComputeNeighbours, ThreeLinksInARowStepOneAtATime) {
    VlmHtmlList list;
    build(list, {{0, 0, 50, 20}, {60, 0, 50, 20}, {120, 0, 50, 20}});
    expectNeighbours(list, 0, {-1, 1, -1, -1});
    expectNeighbours(list, 1, {0, 2, -1, -1});
    expectNeighbours(list, 2, {1, -1, -1, -1});
}

TEST(ComputeNeighbours, DiagonalCandidateServesUpAndRight) {
    VlmHtmlList list;
    // Box 0 lies below and left of box 1, and they share no span. So box 1 is box 0's only
    // candidate both to the right and upward, and box 0 serves box 1 both left and down.
    build(list, {{0, 100, 50, 20}, {200, 0, 50, 20}});
    expectNeighbours(list, 0, {-1, 1, 1, -1});
    expectNeighbours(list, 1, {0, -1, -1, 0});
}

TEST(ComputeNeighbours, UpPrefersTheNearestTopEdgeInTheBand) {
    VlmHtmlList list;
    // Candidate 1 is tall: its bottom edge is nearer to C, but candidate 2's top edge is.
    build(list, {{0, 200, 50, 20}, {0, 0, 50, 190}, {0, 100, 50, 20}});
    // The up rule compares top edges: 200 - 0 = 200 for candidate 1 against 200 - 100 = 100 for
    // candidate 2, so candidate 2 wins.
    EXPECT_EQ(neighboursOf(list, 0).up, 2);
}

TEST(ComputeNeighbours, DownMeasuresTheGapBetweenFacingEdges) {
    VlmHtmlList list;
    // Both candidates overlap C's span; candidate 2 starts nearer to C's bottom edge.
    build(list, {{0, 0, 100, 50}, {0, 80, 100, 20}, {40, 60, 100, 200}});
    // C's bottom is at 50; candidate 1 starts 30 below it and candidate 2 only 10 below it, so 2
    // wins even though candidate 1 lies right under C.
    EXPECT_EQ(neighboursOf(list, 0).down, 2);
}

TEST(ComputeNeighbours, EqualGapsAreDecidedByTheSortNotByPosition) {
    // Two candidates below in the band at the same gap: the sort swaps them, so the later one in list
    // order wins, wherever they stand horizontally.
    for (int firstX : {0, 60}) {
        VlmHtmlList list;
        // Both candidates start 30 below C's bottom edge at 20, and both overlap C's horizontal
        // span; firstX swaps which of them stands on the left.
        build(list, {{0, 0, 100, 20}, {firstX, 50, 40, 20}, {60 - firstX, 50, 40, 20}});
        EXPECT_EQ(neighboursOf(list, 0).down, 2) << firstX;
    }
    VlmHtmlList three;
    build(three, {{0, 0, 100, 20}, {0, 50, 30, 20}, {30, 50, 30, 20}, {60, 50, 30, 20}});
    // With three equal gaps, the last of the three, item 3, comes first.
    EXPECT_EQ(neighboursOf(three, 0).down, 3);
}

TEST(ComputeNeighbours, TouchingSpansAreInTheBand) {
    VlmHtmlList list;
    // Candidate 1 touches C's right edge vertically only at a point; it still counts as in the band.
    build(list, {{0, 0, 50, 20}, {100, 20, 50, 20}, {60, 200, 50, 20}});
    // Candidate 1's vertical span [20, 40] meets C's [0, 20] at 20, which the inclusive overlap
    // admits; once the band holds anyone, candidate 2's distance is never weighed.
    EXPECT_EQ(neighboursOf(list, 0).right, 1);
}

TEST(ComputeNeighbours, FarApartBoxesOnALongPageKeepTheirOrder) {
    VlmHtmlList list;
    // No candidate below shares C's span, so edge distances decide; their squares do not fit in 32 bits.
    build(list, {{0, 0, 10, 10}, {100, 60000, 10, 10}, {100, 50000, 10, 10}});
    // The nearest facing points are (10, 10) and (100, 50000). 90² + 49990² is about 2.5e9, above
    // the largest 32-bit signed value, so the distance needs a wider type. The rounded distances
    // are 49990 and 59990, so item 2 wins.
    EXPECT_EQ(neighboursOf(list, 0).down, 2);
}

TEST(ComputeNeighbours, NothingInADirectionLeavesNoNeighbour) {
    VlmHtmlList list;
    build(list, {{10, 10, 10, 10}});
    expectNeighbours(list, 0, {-1, -1, -1, -1});
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const std::pair<int, int> cases[] = {{4, 2}, {5, 2}, {7, 4}, {9, 4},  {11, 6},
                                         {0, 0}, {1, 0}, {3, 2}, {-5, -2}};
    // Worked halves: 5 gives 2.5 and goes to 2, 7 gives 3.5 and goes to 4, and -5 gives -2.5 and
    // goes to -2.
    for (auto [n, half] : cases) EXPECT_EQ(halfRoundedToEven(n), half) << n;
}

TEST(HoareQuickSort, FirstPlaceMatchesTheWholeSort) {
    std::mt19937 rng(7);
    // These items only supply distinct addresses, so that among equal keys the test can tell which
    // element ended up first; 64 exceeds the largest n of 40.
    std::vector<VlmHtmlListItem> items(64);
    for (int round = 0; round < 2000; ++round) {
        const int n = 1 + static_cast<int>(rng() % 40);
        const int spread = 1 + static_cast<int>(rng() % 5);  // few distinct keys: many ties
        std::vector<VlmHtmlListDstItem> list(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            // Keys run from 0 to spread - 1.
            list[static_cast<size_t>(k)].Primary = static_cast<int>(rng() % static_cast<unsigned>(spread));
            list[static_cast<size_t>(k)].Item = &items[static_cast<size_t>(k)];
        }
        std::vector<VlmHtmlListDstItem> sorted = list;
        hoareQuickSort(sorted, &VlmHtmlListDstItem::Primary);
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](auto& a, auto& b) { return a.Primary < b.Primary; }));
        // firstAfterHoareQuickSort is given the unsorted copy and must pick exactly the element a
        // full hoareQuickSort puts in front, tie order included.
        ASSERT_EQ(firstAfterHoareQuickSort(list, &VlmHtmlListDstItem::Primary), sorted.front().Item) << round;
    }
}

}  // namespace
}  // namespace vlm::spatial

namespace vlm::spatial {
namespace {

// The rules read literally: every pair, both lists per direction, the whole sort. The real
// computation takes shortcuts and must still agree with this on any page.
VlmHtmlListItem* literalNeighbour(VlmHtmlList& list, VlmHtmlListItem& c, int d) {
    // band collects candidates whose span perpendicular to d overlaps C's; outside collects the
    // rest and is used only when band is empty.
    std::vector<VlmHtmlListDstItem> band, outside;
    // Spans are long long so that Left + Width cannot overflow.
    auto span = [](long long a, long long len) { return std::pair<long long, long long>{a, a + len}; };
    auto overlap = [](auto a, auto b) { return a.first <= b.second && b.first <= a.second; };
    for (int n = 0; n < list.Count(); ++n) {
        VlmHtmlListItem& p = list.Item(n);
        if (&p == &c) continue;
        const auto cH = span(c.Left, c.Width), pH = span(p.Left, p.Width);
        const auto cV = span(c.Top, c.Height), pV = span(p.Top, p.Height);
        bool qualifies = false, inBand = false;
        long long primary = 0;
        // d is 0 right, 1 left, 2 up and 3 down, the order of got in the random test. Right
        // measures between left edges, left from the candidate's right edge to C's left edge, up
        // between top edges, and down from C's bottom edge to the candidate's top.
        switch (d) {
            case 0:
                qualifies = pH.first >= cH.second, inBand = overlap(cV, pV), primary = c.Left - p.Left;
                break;
            case 1:
                qualifies = cH.first >= pH.second, inBand = overlap(cV, pV), primary = c.Left - pH.second;
                break;
            case 2:
                qualifies = cV.first >= pV.second, inBand = overlap(cH, pH), primary = c.Top - p.Top;
                break;
            default:
                qualifies = pV.first >= cV.second, inBand = overlap(cH, pH), primary = cV.second - p.Top;
                break;
        }
        if (!qualifies) continue;
        VlmHtmlListDstItem candidate;
        candidate.Item = &p;
        if (inBand) {
            // The right-hand gap comes out negative, hence the absolute value.
            candidate.Primary = static_cast<int>(primary < 0 ? -primary : primary);
            band.push_back(candidate);
            continue;
        }
        // Facing edges: three points each.
        auto points = [](const VlmHtmlListItem& it, int side) {
            const long long l = it.Left, t = it.Top, r = l + it.Width, b = t + it.Height;
            const long long mx = l + halfRoundedToEven(it.Width), my = t + halfRoundedToEven(it.Height);
            switch (side) {
                case 0:
                    return std::vector<std::pair<long long, long long>>{{r, t}, {r, my}, {r, b}};
                case 1:
                    return std::vector<std::pair<long long, long long>>{{l, t}, {l, my}, {l, b}};
                case 2:
                    return std::vector<std::pair<long long, long long>>{{l, t}, {mx, t}, {r, t}};
                default:
                    return std::vector<std::pair<long long, long long>>{{l, b}, {mx, b}, {r, b}};
            }
        };
        // Pairs each side with the one facing it: C's right edge against the candidate's left
        // edge, and top against bottom.
        const int opposite[] = {1, 0, 3, 2};
        // Long double keeps squares beyond 32 bits, such as the 2.5e9 above, from overflowing.
        long double best = 2147483647;
        for (auto a : points(c, d))
            for (auto b : points(p, opposite[d])) {
                const long double dx = a.first - b.first, dy = a.second - b.second;
                best = std::min(best, std::sqrt(dx * dx + dy * dy));
            }
        // The minimum over nine point pairs is rounded to an integer before sorting, so distances
        // less than one apart can tie.
        candidate.Distance = static_cast<int>(std::nearbyintl(best));
        outside.push_back(candidate);
    }
    // Any band candidate beats every outside one, however near.
    if (!band.empty()) {
        hoareQuickSort(band, &VlmHtmlListDstItem::Primary);
        return band.front().Item;
    }
    if (outside.empty()) return nullptr;
    hoareQuickSort(outside, &VlmHtmlListDstItem::Distance);
    return outside.front().Item;
}

TEST(ComputeNeighbours, AgreesWithTheRulesReadLiterallyOnRandomPages) {
    std::mt19937 rng(11);
    for (int page = 0; page < 300; ++page) {
        VlmHtmlList list;
        const int count = 1 + static_cast<int>(rng() % 60);
        // Even pages place everything within 12 units, so spans often touch and gaps often tie;
        // odd pages spread over 400.
        const unsigned extent = page % 2 == 0 ? 12 : 400;  // small pages are full of touching and ties
        for (int n = 0; n < count; ++n) {
            VlmHtmlListItem item;
            item.Left = static_cast<int>(rng() % extent), item.Top = static_cast<int>(rng() % extent);
            // Widths and heights may be zero.
            item.Width = static_cast<int>(rng() % (extent / 3)),
            item.Height = static_cast<int>(rng() % (extent / 3));
            // About one item in twenty is as tall as the page extent, which puts it in many
            // vertical bands.
            if (rng() % 20 == 0) item.Height = static_cast<int>(extent);  // the odd tall element
            item.Kind = "LINKS";
            list.add(std::move(item));
        }
        ComputeNeighbours(list);
        for (int n = 0; n < count; ++n) {
            VlmHtmlListItem& c = list.Item(n);
            // Same order as the d codes in literalNeighbour.
            VlmHtmlListItem* got[] = {c.RightNeighbour, c.LeftNeighbour, c.UpNeighbour, c.DownNeighbour};
            for (int d = 0; d < 4; ++d)
                ASSERT_EQ(got[d], literalNeighbour(list, c, d))
                    << "page " << page << " item " << n << " direction " << d;
        }
    }
}

}  // namespace
}  // namespace vlm::spatial
