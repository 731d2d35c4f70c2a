// What a bitmap widget draws for its position: frames, handle places and
// lit heights.

#include <gtest/gtest.h>

#include <cmath>

#include "editor/skin_frames.h"

namespace tf {
namespace {

TEST(SkinFrames, AnimatedFrameIndex) {
    struct Case {
        double position;
        int last;
        int index;
    };
    for (const Case c : {Case{50, 49, 25}, Case{0, 49, 0}, Case{100, 49, 49}, Case{99.6, 49, 49}, Case{49.5, 49, 25},
                         Case{49.4, 49, 24}, Case{-20, 49, 0}, Case{250, 49, 49}, Case{NAN, 49, 0}, Case{100, 0, 0},
                         Case{1, 99, 1}, Case{50, -1, 0}, Case{100, 2147483647, 2147483647}}) {
        EXPECT_EQ(animated_frame_index(c.position, c.last), c.index) << c.position << " of " << c.last;
    }
}

TEST(SkinFrames, RotaryFrameIndex) {
    struct Case {
        double value, start, range;
        int last;
        int index;
    };
    for (const Case c : {
             Case{0.0, 0.0, 0.5, 7, 0},     // m 0
             Case{1.0, 0.0, 0.5, 7, 4},     // m 0.5: 4 of 8 frames
             Case{0.5, 0.25, 0.5, 7, 4},    // m 0.5
             Case{1.0, 0.75, 0.5, 7, 2},    // m 1.25 wraps to 0.25
             Case{0.0, -0.25, 0.5, 7, 6},   // m −0.25 wraps to 0.75
             Case{1.0, 0.0, 1.0, 7, 0},     // m 1: index 8, beyond the last frame
             Case{0.3, 0.0, 0.0, 7, 0},     // no range
             Case{1.0, 2.0, 1.0, 7, 0},     // m 3 wraps to 2, clamped to 1: beyond the last
             Case{0.5, 0.0, 1.0, 2147483646, 1073741824},  // a stored index of any size
         }) {
        EXPECT_EQ(rotary_frame_index(c.value, c.start, c.range, c.last), c.index)
            << c.value << " " << c.start << " " << c.range;
    }
}

TEST(SkinFrames, SliderHandlePosition) {
    CAnimBitmap image;
    image.range_start = 10;
    image.range_end = 110;
    image.handle_rect = {3, 7, 13, 17};
    image.mode = SKIN_MODE_HORIZONTAL;
    EXPECT_EQ(slider_handle_position(image, 0), (Point{10, 7}));
    EXPECT_EQ(slider_handle_position(image, 25), (Point{35, 7}));
    EXPECT_EQ(slider_handle_position(image, 100), (Point{110, 7}));
    image.mode = SKIN_MODE_VERTICAL;
    EXPECT_EQ(slider_handle_position(image, 0), (Point{3, 110}));
    EXPECT_EQ(slider_handle_position(image, 25), (Point{3, 85}));
    EXPECT_EQ(slider_handle_position(image, 100), (Point{3, 10}));
    image.range_start = 50;
    image.range_end = -20;  // a range that runs past the top
    EXPECT_EQ(slider_handle_position(image, 0), (Point{3, 0}));
    EXPECT_EQ(slider_handle_position(image, 100), (Point{3, 50}));
}

TEST(SkinFrames, BarGraphLitHeight) {
    CAnimBitmap image;
    image.count = 5;        // six steps of lit segments
    image.range_end = 10;   // rows per segment
    image.range_start = 1;
    struct Case {
        double position;
        int lit;
    };
    for (const Case c : {Case{0, 0}, Case{16, 0}, Case{17, 10}, Case{50, 30}, Case{100, 60}, Case{300, 60},
                         Case{-10, 0}}) {
        EXPECT_EQ(bar_graph_lit_height(image, c.position), c.lit) << c.position;
    }
}

}  // namespace
}  // namespace tf
