#include "game/frontend/percent_text.h"

#include <cmath>

namespace Campaign {

int RoundedPercent(float fraction) {
    if (std::isnan(fraction)) return 0;
    double scaled = double(fraction) * 100.0;
    // 0.1125f / 0.9f lands a hair beside 0.125; snapping first lets the even rule see the half.
    double snapped = std::round(scaled * 10000.0) / 10000.0;
    double whole = std::floor(snapped);
    double rest = snapped - whole;
    if (rest > 0.5) return static_cast<int>(whole + 1);
    if (rest < 0.5) return static_cast<int>(whole);
    return std::fmod(whole, 2.0) == 0 ? static_cast<int>(whole) : static_cast<int>(whole + 1);
}

}  // namespace Campaign
