#pragma once
// Each item's nearest neighbour in the four directions, computed once per page from the boxes.

#include <vector>

namespace vlm::spatial {

class VlmHtmlList;
class VlmHtmlListItem;

// A candidate while neighbours are computed: Primary for one in the direction's band, Distance (the
// rounded edge-to-edge distance) for one outside it.
struct VlmHtmlListDstItem {
    int Primary = 2147483647;
    int Distance = 0;
    VlmHtmlListItem* Item = nullptr;
};

void ComputeNeighbours(VlmHtmlList& list);

// The candidates' ordering. It is a Hoare-partition quicksort, not stable: among equal keys, which
// candidate ends up first is part of the navigator's visible behaviour, so the exact algorithm matters.
using DstKey = int VlmHtmlListDstItem::*;
void hoareQuickSort(std::vector<VlmHtmlListDstItem>& list, DstKey key);
// The item that hoareQuickSort would leave in the first place, without sorting the rest.
VlmHtmlListItem* firstAfterHoareQuickSort(std::vector<VlmHtmlListDstItem>& list, DstKey key);

// n / 2 rounded to the nearest whole number, halves to the even neighbour.
int halfRoundedToEven(int n);

}  // namespace vlm::spatial
