/*
 * Chooses and builds the widget for one generic parameter from its data type, with helpers that
 * size list boxes and spot range lists. Composite widgets are CGroups in one row: column 0 holds
 * the edit or knob, column 1 its arrows, browse button or label. A characters value overrides the
 * computed width only when positive.
 */
#include "editor/param_widget.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "document/generic_parameter.h"
#include "editor/bmp_ctrl.h"
#include "editor/group.h"
#include "editor/my_browse_button.h"
#include "editor/my_combobox.h"
#include "editor/my_edit.h"
#include "editor/my_spin_button.h"
#include "editor/param_label.h"

namespace tf {

int list_width_in_characters(const std::string& list_text) {
    int widest = 0;
    it_enum_list it(list_text);
    // Lists come from patches: a few hundred entries tell the width well enough.
    int looked = 0;
    for (it.First(); !it.IsDone() && looked < 1000; it.Next(), ++looked) {
        int n = 0;
        for (char c : it.Current().label)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
        widest = std::max(widest, n);
    }
    // A one-letter list still gets width 2 and a 30-character entry is cut to 12; an empty list
    // gives 2.
    return std::clamp(widest, 2, 12);
}

namespace {

bool starts_with_range(const std::string& list_text) {
    std::size_t i = 0;
    while (i < list_text.size() && list_text[i] == ' ') ++i;
    static constexpr std::string_view word = "range";
    // After leading spaces the first five characters must spell range in any case: "  Range 0,10"
    // matches, "rang" does not.
    if (list_text.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(list_text[i + k])) != word[k]) return false;
    return true;
}

std::unique_ptr<CVisualOb> number_with_arrows(generic_parameter& p, int characters) {
    auto group = std::make_unique<CGroup>();
    auto edit = std::make_unique<CMyEdit>(p, CMyEdit::NUMBER_KIND, characters);
    auto arrows = std::make_unique<CMySpinButtonCtrl>(*edit);
    group->add(std::move(edit), 0, 0);
    group->add(std::move(arrows), 0, 1);
    return group;
}

std::unique_ptr<CVisualOb> text_or_number(generic_parameter& p, int characters) {
    // A parameter not editable as text shows its value text in a label.
    if (!p.editable_as_text()) return std::make_unique<CMyParamLabel>(p, CMyParamLabel::VALUE_TEXT);
    const auto kind = p.data_type() == PT_TEXT ? CMyEdit::TEXT_KIND : CMyEdit::NUMBER_KIND;
    // A characters value of 0 or less falls back to EDITOR_WIDGET_EDIT_CHARACTERS.
    auto edit = std::make_unique<CMyEdit>(p, kind, characters > 0 ? characters : EDITOR_WIDGET_EDIT_CHARACTERS);
    if (!p.is_file_name()) return edit;
    auto group = std::make_unique<CGroup>();
    group->add(std::move(edit), 0, 0);
    group->add(std::make_unique<CMyBrowseButton>(p), 0, 1);
    return group;
}

}  // namespace

std::unique_ptr<CVisualOb> make_editor_widget(generic_parameter& p, int characters) {
    switch (p.data_type()) {
        case PT_ENUM: {
            const std::string list = p.enum_list();
            if (starts_with_range(list)) return number_with_arrows(p, characters);
            // The list box is as wide as its longest entry unless the caller gives a width.
            return std::make_unique<CMyCombobox>(p, characters > 0 ? characters : list_width_in_characters(list));
        }
        // MIDI gets no widget; callers must handle the null.
        case PT_MIDI: return nullptr;
        case PT_BOOL: {
            auto button = std::make_unique<CMyBmpCtrl>("button_sm", std::make_unique<control_mapper_bmc_param>(p));
            button->toggle = true;
            return button;
        }
        case PT_HOSTED_PLUGIN_PARAMETER: {
            auto group = std::make_unique<CGroup>();
            group->add(std::make_unique<CMyBmpCtrl>("knob_sm", std::make_unique<control_mapper_bmc_param>(p)), 0, 0);
            group->add(std::make_unique<CMyParamLabel>(p), 0, 1);
            return group;
        }
        case PT_TEXT:
        case PT_DOUBLE:
        case PT_AUDIO:
        case PT_FLOAT: return text_or_number(p, characters);
        default: return std::make_unique<CMyParamLabel>(p);
    }
}

}  // namespace tf
