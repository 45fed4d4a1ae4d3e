#pragma once
// Sizes and texts of the main window that follow from its size and from page data.

#include <string>
#include <string_view>

namespace vlm::shell {

struct BannerSizes {
    int height = 0;  // the banner and each of its six buttons
    int buttonWidth = 0;
    int logoWidth = 0;
    int logoHeight = 0;
};

// From the window's width and height, each rounded to the nearest whole pixel, halves to even.
BannerSizes SizeBanner(int width, int height);

// The text zoom for a FontZoom setting: 0 to 4 give 70 % to 130 %, other values the nearest end.
double fontZoomLevel(int fontZoom);

// A tab shows a page title of up to 28 characters, longer ones cut to 28 followed by "...".
std::string tabCaption(std::string_view title);

int roundHalfEven(double value);

}  // namespace vlm::shell
