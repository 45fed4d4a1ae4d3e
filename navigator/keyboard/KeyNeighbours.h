#pragma once
// Which key the highlight goes to from each key of the on-screen keyboard, in each of its two layouts:
// the records in list order, each with its left, up, right and down neighbours.

#include <array>
#include <string_view>
#include <vector>

namespace vlm::keyboard {

struct KeyNeighbours {
    std::string_view key;
    std::string_view left;
    std::string_view up;
    std::string_view right;
    std::string_view down;
};

// The full layout: the function row, the editing keys, the numeric pad, the main block, OK and Cancel.
extern const std::array<KeyNeighbours, 99> kFullLayout;

// The compact layout: the main block, OK and Cancel (the full table's records from the first key of
// the main block on), with the moves that differ where keys are hidden.
const std::vector<KeyNeighbours>& compactLayout();

}  // namespace vlm::keyboard
