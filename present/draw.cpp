#include "present/draw.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qm {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double lastColumn = pageWidth - 1;
constexpr double lastRow = pageHeight - 1;

void writePixel(Page& page, std::int64_t x, std::int64_t y, int colour) {
    if (x < 0 || x >= pageWidth || y < 0 || y >= pageHeight) return;
    page.at(static_cast<int>(x), static_cast<int>(y)) = static_cast<std::uint8_t>(colour & 255);
}

// Rounds half away from zero: v + 0.5 truncated for v >= 0, v - 0.5 truncated below.
double roundHalfAway(double v) { return v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

// --- lines -------------------------------------------------------------------

struct Point {
    double x;
    double y;
};

enum Outside : unsigned { left = 1, right = 2, above = 4, below = 8 };

unsigned outsideCode(Point p) {
    unsigned code = 0;
    if (p.x < 0) code |= left;
    if (p.x > lastColumn) code |= right;
    if (p.y < 0) code |= above;
    if (p.y > lastRow) code |= below;
    return code;
}

// Moves p along the line towards q onto the first page edge it is beyond.
Point cutAtEdge(Point p, Point q, unsigned code) {
    if (code & (left | right)) {
        const double edge = (code & left) ? 0.0 : lastColumn;
        const double y = p.y + (q.y - p.y) * (edge - p.x) / (q.x - p.x);
        return {edge, std::nearbyint(y)};
    }
    const double edge = (code & above) ? 0.0 : lastRow;
    const double x = p.x + (q.x - p.x) * (edge - p.y) / (q.y - p.y);
    return {std::nearbyint(x), edge};
}

// Cuts the segment to the page; false when nothing of it lies on the page.
bool clipToPage(Point& a, Point& b) {
    // Each cut puts one end on an edge line; a handful of passes settles any segment,
    // and the bound guards against rounding bouncing an end between two edges.
    for (int pass = 0; pass < 8; ++pass) {
        const unsigned codeA = outsideCode(a);
        const unsigned codeB = outsideCode(b);
        if ((codeA | codeB) == 0) return true;
        if ((codeA & codeB) != 0) return false;
        if (codeA != 0) {
            a = cutAtEdge(a, b, codeA);
        } else {
            b = cutAtEdge(b, a, codeB);
        }
    }
    return false;
}

// Steps one pixel at a time along the major axis; the minor coordinate is a
// single-precision accumulator, rounded half away from zero at each pixel.
void rasterise(Page& page, int x1, int y1, int x2, int y2, int colour) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    if (dx > dy) {
        const int stepX = x2 >= x1 ? 1 : -1;
        const float slope = static_cast<float>(y2 - y1) / static_cast<float>(dx);
        float y = static_cast<float>(y1);
        for (int i = 0, x = x1; i <= dx; ++i, x += stepX) {
            writePixel(page, x, static_cast<std::int64_t>(roundHalfAway(y)), colour);
            y = static_cast<float>(y + slope);
        }
        return;
    }
    if (dy == 0) {
        writePixel(page, x1, y1, colour);
        return;
    }
    const int stepY = y2 >= y1 ? 1 : -1;
    const float slope = static_cast<float>(x2 - x1) / static_cast<float>(dy);
    float x = static_cast<float>(x1);
    for (int i = 0, y = y1; i <= dy; ++i, y += stepY) {
        writePixel(page, static_cast<std::int64_t>(roundHalfAway(x)), y, colour);
        x = static_cast<float>(x + slope);
    }
}

// --- circles -----------------------------------------------------------------

struct Offset {
    std::int64_t x;
    std::int64_t y;
};

void plotMirrors(Page& page, Offset centre, Offset p, int colour) {
    writePixel(page, centre.x + p.x, centre.y + p.y, colour);
    writePixel(page, centre.x - p.x, centre.y + p.y, colour);
    writePixel(page, centre.x - p.x, centre.y - p.y, colour);
    writePixel(page, centre.x + p.x, centre.y - p.y, colour);
}

bool adjacent(Offset a, Offset b) { return std::llabs(a.x - b.x) <= 1 && std::llabs(a.y - b.y) <= 1; }

}  // namespace

void drawLine(Page& page, float x1, float y1, float x2, float y2, int colour) {
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    // nearbyint under the default rounding mode rounds halves to even.
    Point a{std::nearbyint(static_cast<double>(x1)), std::nearbyint(static_cast<double>(y1))};
    Point b{std::nearbyint(static_cast<double>(x2)), std::nearbyint(static_cast<double>(y2))};
    if (!clipToPage(a, b)) return;
    rasterise(page, static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y), colour);
}

void drawCircle(Page& page, double cx, double cy, double r, int colour) {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) return;
    const double xr = r;
    const double yr = r * modeAspect;
    if (cx + xr + 0.5 < 0 || cy + yr + 0.5 < 0 || cx - xr - 0.5 > lastColumn || cy - yr - 0.5 > lastRow) return;
    const Offset centre{static_cast<std::int64_t>(roundHalfAway(cx)), static_cast<std::int64_t>(roundHalfAway(cy))};

    const auto steps = static_cast<std::int64_t>(2 * pi * r / 4 + 0.5);
    Offset last{static_cast<std::int64_t>(xr + 0.5), static_cast<std::int64_t>(-0.5)};
    Offset pending = last;
    plotMirrors(page, centre, last, colour);
    if (steps > 0) {
        const double angle = (pi / 2) / static_cast<double>(steps);
        const double sa = std::sin(angle);
        const double ca = std::cos(angle);
        double cosine = 1.0;
        double sine = 0.0;
        for (std::int64_t i = 1; i <= steps; ++i) {
            const double nextCosine = cosine * ca + sine * sa;
            const double nextSine = sine * ca - cosine * sa;
            cosine = nextCosine;
            sine = nextSine;
            const Offset point{static_cast<std::int64_t>(cosine * xr + 0.5),
                               static_cast<std::int64_t>(sine * yr - 0.5)};
            // Thinning: a run of neighbouring points plots only its last one.
            if (adjacent(point, last)) {
                pending = point;
                continue;
            }
            plotMirrors(page, centre, pending, colour);
            last = pending;
            pending = point;
        }
    }
    plotMirrors(page, centre, pending, colour);
}

void plotPixel(Page& page, float x, float y, int colour) {
    const float px = std::nearbyint(x);
    const float py = std::nearbyint(y);
    if (!(px >= 0 && px <= static_cast<float>(lastColumn) && py >= 0 && py <= static_cast<float>(lastRow))) return;
    writePixel(page, static_cast<std::int64_t>(px), static_cast<std::int64_t>(py), colour);
}

}  // namespace qm
