// The skin's text styles ("global.txt"). The panel takes the first installed
// family of each list. Liberation Sans comes first and Arial, which has the
// same metrics, next, so that text lays out alike wherever the panel is shown;
// every list ends in a family a Debian system has (DejaVu Sans, and DejaVu
// Sans Mono for the text window).

#include <string>
#include <vector>

#include "tools/skin_painter/skin_images.h"

namespace tf::skin_painter {
namespace {

constexpr const char* sans = "\"Liberation Sans\", Arial, Helvetica, \"DejaVu Sans\"";
constexpr const char* mono = "Menlo, Consolas, \"DejaVu Sans Mono\"";

struct TextStyle {
  const char* category;
  const char* families;
  int size;
  const char* colour;
  const char* background = nullptr;  // none: drawn over the panel
  const char* weight = nullptr;
  const char* align = nullptr;
};

// Colours are chosen against the panel grey (#2b2d31): labels a soft light
// grey, values and headings brighter, the accent for what the user selects.
const std::vector<TextStyle> styles = {
    {"control_label", sans, 11, "#c4c8ce"},
    {"control_edit", sans, 11, "#ececea", "#17181b"},
    {"selector_text", sans, 11, "#ffb45c"},
    {"switch_label", sans, 10, "#a9aeb5"},
    {"module_title", sans, 12, "#e6e7e9", nullptr, "bold"},
    {"panel_group", sans, 11, "#9fa4ab", "#2b2d31", "bold"},
    {"tty", mono, 11, "#ffb45c", "#121315"},
    {"normal", sans, 12, "#d3d6da"},
    {"heading 1", sans, 20, "#f3f3f1", nullptr, "bold"},
    {"heading 2", sans, 16, "#ececea", nullptr, "bold"},
    {"heading 3", sans, 13, "#ffa235", nullptr, "bold"},
    {"user 1", sans, 11, "#9fa4ab"},
    {"user 2", sans, 14, "#d3d6da", nullptr, nullptr, "center"},
    {"user 3", mono, 11, "#ffa235"},
};

}  // namespace

void write_text_styles(const SkinWriter& out) {
  std::string text = "; Text styles of the skin \"default\"; painted by tessaform_skin_painter\n";
  for (const TextStyle& style : styles) {
    text += "\nFONT_CATEGORY \"" + std::string(style.category) + "\"\n";
    text += "font-family " + std::string(style.families) + "\n";
    text += "font-size " + std::to_string(style.size) + "\n";
    text += "font-color " + std::string(style.colour) + "\n";
    if (style.background) text += "background-color " + std::string(style.background) + "\n";
    if (style.weight) text += "font-weight " + std::string(style.weight) + "\n";
    if (style.align) text += "text-align " + std::string(style.align) + "\n";
  }
  out.write_text("global.txt", text);
}

}  // namespace tf::skin_painter
