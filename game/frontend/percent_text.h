#pragma once
// Percentages for progress read-outs.

#include <string>

namespace Campaign {

// `fraction` x 100 rounded to the nearest whole number, halves to the even neighbour. The
// product is first snapped to 1/10000 so that float noise cannot push a value that reads as an
// exact half (0.125 -> 12.5) over to the other side. Not-a-number reads as 0.
int RoundedPercent(float fraction);

}  // namespace Campaign
