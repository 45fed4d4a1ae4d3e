/*
 * Derives the banner sizes, the text zoom and the tab captions from the window size and from page
 * data.
 */
#include "navigator/shell/ShellGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/text/Text.h"

namespace vlm::shell {

int roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which rounds halves to even by default: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

BannerSizes SizeBanner(int width, int height) {
    // For example, a 1504 by 1128 window gives a height of 86 and a button width of 128.
    return {roundHalfEven(height * 86.0 / 1128.0), roundHalfEven(width * 128.0 / 1504.0),
            roundHalfEven(width * 200.0 / 1233.0), roundHalfEven(height * 50.0 / 925.0)};
}

double fontZoomLevel(int fontZoom) {
    static constexpr double levels[] = {0.70, 0.85, 1.00, 1.15, 1.30};
    // The value is clamped first, so -3 gives 0.70 and 9 gives 1.30.
    return levels[std::clamp(fontZoom, 0, 4)];
}

std::string tabCaption(std::string_view title) {
    const std::string valid = text::isValidUtf8(title) ? std::string(title) : text::toValidUtf8(title);
    if (text::utf8Length(valid) < 29) return valid;
    return std::string(text::utf8Prefix(valid, 28)) + "...";
}

}  // namespace vlm::shell
