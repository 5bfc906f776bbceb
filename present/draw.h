#pragma once
// Lines, circle outlines and pixels on the page, rounded and clipped by fixed rules.

#include "present/page.h"

namespace qm {

// The 320 x 200 mode's aspect, 4/3 x 200/320 (the double nearest to 5/6): a circle's
// vertical radius is its horizontal one times this, so it looks round on a 4:3 screen.
inline constexpr double modeAspect = 0.8333333333333334;

// Both end points included, cut at the page's edges; stores colour & 255.
void drawLine(Page& page, float x1, float y1, float x2, float y2, int colour);
// An outline of horizontal radius r and vertical radius r x modeAspect.
void drawCircle(Page& page, double cx, double cy, double r, int colour);
// Rounds halves to even; writes only on the page.
void plotPixel(Page& page, float x, float y, int colour);

}  // namespace qm
