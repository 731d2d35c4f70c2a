/*
 * Builds a rotary switch's members from the skin each time it opens: a knob image turned over the
 * entries by an enum mapper on the parameter and centred on the origin, then a leader line and a
 * text label for each labelled entry, placed by rotary_switch_layout. The switch listens to its
 * parameter from construction. When the parameter reports its deletion the pointer is dropped,
 * later builds make no members, and the destructor skips unregistering.
 */
#include "editor/rotary_switch.h"

#include <memory>

#include "document/generic_parameter.h"
#include "editor/bmp_ctrl.h"
#include "editor/enum_mapper.h"
#include "editor/multi_line.h"
#include "editor/panel_skin.h"
#include "editor/text_label.h"

namespace tf {

namespace {
constexpr const char* KNOB_IMAGE = "switch_rotary";
constexpr const char* LABEL_FONT = "switch_label";
}  // namespace

RotarySwitch::RotarySwitch(generic_parameter& p, std::vector<std::string> labels, int entry_count)
    : parameter_(&p), labels_(std::move(labels)), entry_count_(entry_count) {
    parameter_->add_listener(this);
}

RotarySwitch::~RotarySwitch() {
    // The knob's mapper goes with the members, before the parameter is let go.
    clear_members();
    if (parameter_) parameter_->remove_listener(this);
}

void RotarySwitch::OnNotify(Notifier* sender, int code, int) {
    if (sender == parameter_ && code == NOTE_DELETED) parameter_ = nullptr;
}

void RotarySwitch::build() {
    // Each open rebuilds from scratch, so the old members and the pointer into them go first.
    clear_members();
    knob_ = nullptr;
    const PanelSkin& s = skin();
    const TextStyle font = s.style(LABEL_FONT);
    Size knob_size = s.image_size(KNOB_IMAGE);
    // A skin without the knob image falls back to the control's fixed size, so the layout still
    // gets a radius.
    if (knob_size.width <= 0) knob_size = CMyBmpCtrl::SIZE_WITHOUT_IMAGE;
    layout_ = rotary_switch_layout(entry_count_, font.size, 0.4 * knob_size.width);
    // The layout is kept even without a parameter, so layout_in_use still reports it; only the
    // members need the parameter.
    if (!parameter_) return;

    auto knob = std::make_unique<CMyBmpCtrl>(
        KNOB_IMAGE, std::make_unique<control_mapper_bmc_enum>(*parameter_, control_mapper_bmc_enum::ROTARY));
    knob->set_turn(layout_.turn_start(), layout_.turn_range());
    knob_ = knob.get();
    // The knob is centred on the origin; the rest is laid round it.
    add_anchored(std::move(knob), 0.0, 0.0, -0.5, -0.5);
    if (labels_.empty()) return;
    // Stops at the shorter of the layout's entries and the label list, so any surplus on either
    // side is left out.
    for (std::size_t i = 0; i < layout_.entries.size() && i < labels_.size(); ++i) {
        const RotaryEntry& e = layout_.entries[i];
        auto line = std::make_unique<MultiLine>(font.colour);
        for (const RotaryEntry::Point& p : e.leader) line->add_point(p.x, p.y);
        add(std::move(line));
        const LabelAnchor a = rotary_label_anchor(e.label_x, e.label_y);
        add_anchored(std::make_unique<CMyTextLabel>(labels_[i], LABEL_FONT), a.x, a.y, a.fx, a.fy);
    }
}

void RotarySwitch::open() {
    // Built here, where the skin's font and knob are known.
    build();
    GroupLoose::open();
}

}  // namespace tf
