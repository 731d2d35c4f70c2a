#pragma once
// The painters of the built-in skin "default": each writes its images (PNG and
// description) or its style file through the writer.

#include "tools/skin_painter/paint_kit.h"

namespace tf::skin_painter {

void paint_panel_images(const SkinWriter& out);      // "background", "lines"
void paint_knobs(const SkinWriter& out);             // "knob_med", "knob_sm", "switch_rotary"
void paint_sliders(const SkinWriter& out);           // "vslider_med", "hslider_med"
void paint_buttons(const SkinWriter& out);           // "button", "button_sm", "arrow_left", "arrow_right", "drop_down"
void paint_indicators(const SkinWriter& out);        // "led", "bar_graph1"
void write_text_styles(const SkinWriter& out);       // "global.txt"

}  // namespace tf::skin_painter
