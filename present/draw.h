#pragma once
// Lines, circle outlines and pixels on the page, rounded and clipped by fixed rules.

#include "page.h"

namespace qm {

inline constexpr double modeAspect = 0.8333333333333334;

void drawLine(Page& page, float x1, float y1, float x2, float y2, int colour);
// Both end points included, cut at the page's edges; stores colour & 255.
void drawCircle(Page& page, double cx, double cy, double r, int colour);
// An outline of horizontal radius r and vertical radius r x modeAspect.
void plotPixel(Page& page, float x, float y, int colour);
// Rounds halves to even; writes only on the page.

}  // namespace qm
