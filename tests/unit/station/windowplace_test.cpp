/*
 * Feeds PlaceOnScreens a window rectangle and a list of screen rectangles and compares the
 * returned place field by field. A window that fits inside one screen comes back unchanged; one
 * that sticks out is shifted, and shrunk if it is too large, until one screen holds it. With an
 * empty list of screens the window is returned as it was.
 */
#include "station/windowplace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two screens side by side, as a desktop with a panel at the top of the left one has them:
// the left one 1280 by 1024 with a 24-pixel panel, the right one 1024 by 768.
const PlaceRect kLeft{0, 24, 1280, 1000};
const PlaceRect kRight{1280, 0, 1024, 768};

struct PlaceCase {
    const char* what;
    std::vector<PlaceRect> screens;
    PlaceRect window;
    PlaceRect expected;
};

TEST(WindowPlaceTest, KeptPlaceIsMovedOntoAScreenOnlyWhereItLeavesThem) {
    // Rectangles are x, y, width, height. Below the bottom edge, y becomes 24 + 1000 - 420 = 604.
    // Across both screens, 380 pixels of width lie on the left and 220 on the right, so the left
    // one takes it and x becomes 1280 - 600 = 680. The window at 1400, 800 is 32 below the right
    // screen but 120 beside the left, so the right one takes it.
    const PlaceCase cases[] = {
        {"within the left screen it stays",
         {kLeft, kRight},
         {100, 100, 600, 400},
         {100, 100, 600, 400}},
        {"within the right screen it stays",
         {kLeft, kRight},
         {1500, 200, 600, 400},
         {1500, 200, 600, 400}},
        {"filling a screen exactly it stays", {kLeft}, kLeft, kLeft},
        {"below the bottom edge it moves up", {kLeft}, {100, 800, 720, 420}, {100, 604, 720, 420}},
        {"under the panel it moves down", {kLeft}, {100, 0, 600, 400}, {100, 24, 600, 400}},
        {"left of every screen it moves right",
         {kLeft, kRight},
         {-700, 100, 600, 400},
         {0, 100, 600, 400}},
        {"on a screen that is gone it goes to the nearest",
         {kLeft},
         {2000, 300, 600, 400},
         {680, 300, 600, 400}},
        {"below the right screen, beside the left, it goes to the right one",
         {kLeft, kRight},
         {1400, 800, 600, 300},
         {1400, 468, 600, 300}},
        {"across both it goes to the one it overlaps most",
         {kLeft, kRight},
         {900, 100, 600, 400},
         {680, 100, 600, 400}},
        {"larger than the screen it shrinks to it",
         {kRight},
         {1200, -50, 1400, 900},
         {1280, 0, 1024, 768}},
        {"far off, as a file may hold it, it still lands",
         {kLeft},
         {100000, -100000, 300, 200},
         {980, 24, 300, 200}},
        {"without screens it stays", {}, {-5000, 0, 300, 200}, {-5000, 0, 300, 200}},
    };
    for (const PlaceCase& test : cases) {
        SCOPED_TRACE(test.what);
        const PlaceRect placed = PlaceOnScreens(test.window, test.screens);
        EXPECT_EQ(placed.x, test.expected.x);
        EXPECT_EQ(placed.y, test.expected.y);
        EXPECT_EQ(placed.width, test.expected.width);
        EXPECT_EQ(placed.height, test.expected.height);
    }
}

}  // namespace
