#pragma once

// Where a window opens: the place it was left at, as long as it still lies on a screen. A
// screen may have gone since (a monitor unplugged, a smaller resolution), so a kept place is
// checked against the screens there are now before a window opens there. Plain rectangles in
// the desktop's pixel coordinates, so the rule is the same whatever the window system.

#include <vector>

struct PlaceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PlaceRect&) const = default;
};

// The place for a window whose frame would be window, given the available areas of the
// screens (without panels and docks). A frame that lies wholly within one screen's area
// stays where it is. Otherwise it goes onto the screen it overlaps most, or, overlapping
// none, the screen nearest to it: shrunk to that screen's area where it is larger, and moved
// by as little as keeps it within. Without any screen, window is given back unchanged.
PlaceRect PlaceOnScreens(const PlaceRect& window, const std::vector<PlaceRect>& screens);
