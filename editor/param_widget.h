#pragma once
// The widget that shows and edits one generic parameter, chosen by its data
// type: a number box with spin arrows for a "range" list, a list box for any
// other list, a small toggle button for a boolean, a small knob with the
// value's text for a hosted plug-in's parameter, an edit box (with a browse
// button for a file name) for texts and numbers, or a label when the
// parameter cannot be edited as text. MIDI shows nothing. Editor thread only.

#include <memory>
#include <string>

#include "editor/visual_ob.h"

namespace tf {

class generic_parameter;

// The data type of a hosted plug-in's parameter (beside the pin types).
inline constexpr int PT_HOSTED_PLUGIN_PARAMETER = 7;
// The width of the edit box for texts and numbers, in characters.
inline constexpr int EDITOR_WIDGET_EDIT_CHARACTERS = 10;

// The width a list box needs for the entries of `list_text`: the longest
// entry's length in characters, at least 2 and at most 12.
int list_width_in_characters(const std::string& list_text);

// The widget for `parameter`, or null when it shows none. `characters`
// overrides the width of the edit or list box (0: by the data type). The
// parameter must outlive the widget or tell it it is going (NOTE_DELETED).
std::unique_ptr<CVisualOb> make_editor_widget(generic_parameter& parameter, int characters = 0);

}  // namespace tf
