#pragma once
// What a bitmap widget draws for its position p (0…100): the frame of an
// animated image, the frame of a rotary switch, the place of a slider's
// handle, the lit height of a bar graph. Pure arithmetic; any thread.

#include "document/skin_bitmap.h"
#include "editor/geometry.h"

namespace tf {

// p to the nearest integer, clamped to 0…100.
int skin_position_step(double position);

// Animated image: (c × last + 50) / 100 in integers, c the position step.
// The frame is the strip of frame height at y = index × frame height.
int animated_frame_index(double position, int last_frame);

// Rotary switch: m = mapper value × range + start, wrapped once into 0…1
// (plus 1 below 0, minus 1 above 1) and clamped; the index is m × (last + 1)
// to the nearest integer, and an index beyond the last frame is frame 0.
// `start` and `range` are fractions of a turn; a zero range gives frame 0.
int rotary_frame_index(double mapper_value, double start, double range, int last_frame);

// Slider: the top-left corner of the handle (the image's handle rectangle).
// Horizontal mode: (start + c × (end − start) / 100, handle top); any other
// mode: (handle left, end − c × (end − start) / 100), never above row 0.
Point slider_handle_position(const CAnimBitmap& image, double position);

// Bar graph: the rows lit from the bottom, floor((count + 1) × p / 100) ×
// range end + range start − 1 with p / 100 clamped to 0…1; never negative.
// The lit rows come from the first frame, the rest from the second.
int bar_graph_lit_height(const CAnimBitmap& image, double position);

}  // namespace tf
