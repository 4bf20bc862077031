#include "station/windowplace.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The rectangles' widths and heights are whole pixels; sums are taken in 64 bits, as a kept
// place is read from a file and may be far off.
int64_t Right(const PlaceRect& r) {
    return int64_t{r.x} + r.width;
}

int64_t Bottom(const PlaceRect& r) {
    return int64_t{r.y} + r.height;
}

bool Contains(const PlaceRect& outer, const PlaceRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && Right(inner) <= Right(outer) &&
           Bottom(inner) <= Bottom(outer);
}

int64_t Overlap(const PlaceRect& a, const PlaceRect& b) {
    const int64_t width = std::min(Right(a), Right(b)) - std::max<int64_t>(a.x, b.x);
    const int64_t height = std::min(Bottom(a), Bottom(b)) - std::max<int64_t>(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The gap between two rectangles that do not overlap, as the square of the shortest
// distance between their edges.
int64_t GapSquared(const PlaceRect& a, const PlaceRect& b) {
    const int64_t dx = std::max<int64_t>({0, int64_t{b.x} - Right(a), int64_t{a.x} - Right(b)});
    const int64_t dy = std::max<int64_t>({0, int64_t{b.y} - Bottom(a), int64_t{a.y} - Bottom(b)});
    return dx * dx + dy * dy;
}

// The start of a span of length size moved into [start, start + room) by as little as
// possible; a span larger than the room is shrunk to it first by the caller.
int MoveInto(int64_t position, int size, int start, int room) {
    const int64_t last = int64_t{start} + room - size;
    return static_cast<int>(std::clamp<int64_t>(position, start, std::max<int64_t>(start, last)));
}

}  // namespace

PlaceRect PlaceOnScreens(const PlaceRect& window, const std::vector<PlaceRect>& screens) {
    if (screens.empty()) return window;
    for (const PlaceRect& screen : screens) {
        if (Contains(screen, window)) return window;
    }
    const PlaceRect* best = &screens.front();
    int64_t bestOverlap = -1;
    int64_t bestGap = std::numeric_limits<int64_t>::max();
    for (const PlaceRect& screen : screens) {
        const int64_t overlap = Overlap(window, screen);
        const int64_t gap = overlap > 0 ? 0 : GapSquared(window, screen);
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && gap < bestGap)) {
            best = &screen;
            bestOverlap = overlap;
            bestGap = gap;
        }
    }
    PlaceRect placed;
    placed.width = std::clamp(window.width, 0, std::max(0, best->width));
    placed.height = std::clamp(window.height, 0, std::max(0, best->height));
    placed.x = MoveInto(window.x, placed.width, best->x, best->width);
    placed.y = MoveInto(window.y, placed.height, best->y, best->height);
    return placed;
}
