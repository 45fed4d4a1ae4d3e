#include <gtest/gtest.h>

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

int position(const VlmHtmlListItem* item) { return item == nullptr ? -1 : item->ListIndex; }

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
    build(list, {{0, 100, 50, 20}, {200, 0, 50, 20}});
    expectNeighbours(list, 0, {-1, 1, 1, -1});
    expectNeighbours(list, 1, {0, -1, -1, 0});
}

TEST(ComputeNeighbours, UpPrefersTheNearestTopEdgeInTheBand) {
    VlmHtmlList list;
    // Candidate 1 is tall: its bottom edge is nearer to C, but candidate 2's top edge is.
    build(list, {{0, 200, 50, 20}, {0, 0, 50, 190}, {0, 100, 50, 20}});
    EXPECT_EQ(neighboursOf(list, 0).up, 2);
}

TEST(ComputeNeighbours, DownMeasuresTheGapBetweenFacingEdges) {
    VlmHtmlList list;
    // Both candidates overlap C's span; candidate 2 starts nearer to C's bottom edge.
    build(list, {{0, 0, 100, 50}, {0, 80, 100, 20}, {40, 60, 100, 200}});
    EXPECT_EQ(neighboursOf(list, 0).down, 2);
}

TEST(ComputeNeighbours, EqualGapsAreDecidedByTheSortNotByPosition) {
    // Two candidates below in the band at the same gap: the sort swaps them, so the later one in list
    // order wins, wherever they stand horizontally.
    for (int firstX : {0, 60}) {
        VlmHtmlList list;
        build(list, {{0, 0, 100, 20}, {firstX, 50, 40, 20}, {60 - firstX, 50, 40, 20}});
        EXPECT_EQ(neighboursOf(list, 0).down, 2) << firstX;
    }
    VlmHtmlList three;
    build(three, {{0, 0, 100, 20}, {0, 50, 30, 20}, {30, 50, 30, 20}, {60, 50, 30, 20}});
    EXPECT_EQ(neighboursOf(three, 0).down, 3);
}

TEST(ComputeNeighbours, TouchingSpansAreInTheBand) {
    VlmHtmlList list;
    // Candidate 1 touches C's right edge vertically only at a point; it still counts as in the band.
    build(list, {{0, 0, 50, 20}, {100, 20, 50, 20}, {60, 200, 50, 20}});
    EXPECT_EQ(neighboursOf(list, 0).right, 1);
}

TEST(ComputeNeighbours, FarApartBoxesOnALongPageKeepTheirOrder) {
    VlmHtmlList list;
    // No candidate below shares C's span, so edge distances decide; their squares do not fit in 32 bits.
    build(list, {{0, 0, 10, 10}, {100, 60000, 10, 10}, {100, 50000, 10, 10}});
    EXPECT_EQ(neighboursOf(list, 0).down, 2);
}

TEST(ComputeNeighbours, NothingInADirectionLeavesNoNeighbour) {
    VlmHtmlList list;
    build(list, {{10, 10, 10, 10}});
    expectNeighbours(list, 0, {-1, -1, -1, -1});
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
    const std::pair<int, int> cases[] = {{4, 2}, {5, 2}, {7, 4}, {9, 4}, {11, 6}, {0, 0}, {1, 0}, {3, 2}, {-5, -2}};
    for (auto [n, half] : cases) EXPECT_EQ(halfRoundedToEven(n), half) << n;
}

TEST(HoareQuickSort, FirstPlaceMatchesTheWholeSort) {
    std::mt19937 rng(7);
    std::vector<VlmHtmlListItem> items(64);
    for (int round = 0; round < 2000; ++round) {
        const int n = 1 + static_cast<int>(rng() % 40);
        const int spread = 1 + static_cast<int>(rng() % 5);  // few distinct keys: many ties
        std::vector<VlmHtmlListDstItem> list(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            list[static_cast<size_t>(k)].Primary = static_cast<int>(rng() % static_cast<unsigned>(spread));
            list[static_cast<size_t>(k)].Item = &items[static_cast<size_t>(k)];
        }
        std::vector<VlmHtmlListDstItem> sorted = list;
        hoareQuickSort(sorted, &VlmHtmlListDstItem::Primary);
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                                   [](auto& a, auto& b) { return a.Primary < b.Primary; }));
        ASSERT_EQ(firstAfterHoareQuickSort(list, &VlmHtmlListDstItem::Primary), sorted.front().Item) << round;
    }
}

}  // namespace
}  // namespace vlm::spatial
