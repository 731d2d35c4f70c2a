/*
 * Draws and edits the current pattern of a sequencer store. cell gives each step's rectangle, and
 * each drum row's, from fixed constants; hit_cell maps a pointer back through the same rectangles,
 * and the painting and mouse code share them. The control listens to the store and to all its
 * panel values and repaints on any value change. On any deletion note it drops the store, after
 * which it paints only its frame. make_sequencer_visual puts the grid under a module title in a
 * group at the store's panel position.
 */
#include "editor/sequencer_grid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/pattern_sequencer.h"
#include "editor/group.h"
#include "editor/module_title.h"
#include "editor/paint_context.h"

namespace tf {

namespace {

bool is_drum(const CPattSeq& store) { return store.sequencer_kind == CPattSeq::KIND_DRUM; }

}  // namespace

CMySeqGridCtrl::CMySeqGridCtrl(CPattSeq& store) : store_(&store) {
    flags |= VF_REFRESHABLE;
    set_document_object(&store);
    listen(true);
}

CMySeqGridCtrl::~CMySeqGridCtrl() {
    if (store_) listen(false);
}

void CMySeqGridCtrl::listen(bool on) {
    // Registers with, or unregisters from, the store and each of its panel values alike.
    auto apply = [&](Notifier& n) {
        if (on) n.add_listener(this);
        else n.remove_listener(this);
    };
    apply(*store_);
    for (const auto& value : store_->panel_values().all()) apply(*value);
}

Size CMySeqGridCtrl::natural_size(const CPattSeq& store) {
    const int grid_height = is_drum(store) ? CDrumSeq::INSTRUMENT_COUNT * DRUM_ROW_HEIGHT : STEP_HEIGHT;
    // The width fits STEP_LIMIT columns, and the height adds the margins, the lamp and a 2 pixel
    // gap above the grid.
    return {2 * MARGIN + CPattSeq::STEP_LIMIT * CELL_WIDTH, 2 * MARGIN + LAMP + 2 + grid_height};
}

int CMySeqGridCtrl::rows() const { return store_ && is_drum(*store_) ? CDrumSeq::INSTRUMENT_COUNT : 1; }

Rect CMySeqGridCtrl::cell(int step, int row) const {
    const int top = MARGIN + LAMP + 2;
    const int left = MARGIN + step * CELL_WIDTH;
    // Step cells are STEP_HEIGHT tall. Both kinds leave a 1 pixel gap on the right, and drum rows
    // leave one below as well.
    if (rows() == 1) return {left, top, left + CELL_WIDTH - 1, top + STEP_HEIGHT};
    const int y = top + row * DRUM_ROW_HEIGHT;
    return {left, y, left + CELL_WIDTH - 1, y + DRUM_ROW_HEIGHT - 1};
}

Rect CMySeqGridCtrl::lamp() const {
    const int right = rect.width() - MARGIN;
    return {right - LAMP, MARGIN, right, MARGIN + LAMP};
}

bool CMySeqGridCtrl::hit_cell(Point p, int& step, int& row) const {
    if (!store_) return false;
    const int steps = store_->step_count(store_->current_pattern());
    // Only steps of the current pattern count, so clicks past its length miss.
    for (int s = 0; s < steps; ++s)
        for (int r = 0; r < rows(); ++r) {
            const Rect c = cell(s, r);
            // The gap right of a cell belongs to it.
            if (p.x >= c.left && p.x < c.left + CELL_WIDTH && p.y >= c.top && p.y < c.bottom + 1) {
                step = s;
                row = r;
                return true;
            }
        }
    return false;
}

void CMySeqGridCtrl::OnNotify(Notifier*, int code, int) {
    if (code == NOTE_DELETED) {
        // The store goes, or one of its values with it: forget all of them.
        store_ = nullptr;
        return;
    }
    if (code == NOTE_VALUE_CHANGED) invalidate();
}

void CMySeqGridCtrl::set_note_at(int step, Point p) {
    const Rect c = cell(step, 0);
    const double from_bottom = static_cast<double>(c.bottom - p.y) / std::max(c.height(), 1);
    // Height above the bottom maps to 0..127, the inverse of the bar in paint_self. In a 100 pixel
    // cell, 50 pixels up gives lround(0.5 × 128) − 1 = 63, and a note of 63 draws (63 + 1) × 100 /
    // 128 = 50 pixels.
    const int note = std::clamp(static_cast<int>(std::lround(from_bottom * 128.0)) - 1, 0, 127);
    SequencerParameters& values = store_->panel_values();
    values.find("StepNum")->set_value_text(std::to_string(step));
    values.find("Note")->set_value_text(std::to_string(note));
}

void CMySeqGridCtrl::mouse_down(const MouseEvent& e) {
    int step = 0, row = 0;
    if (!store_ || !hit_cell(e.at, step, row)) return;
    if (auto* drums = dynamic_cast<CDrumSeq*>(store_)) {
        const std::int32_t p = drums->current_pattern();
        // XOR flips the clicked row's bit in that step's mask.
        drums->set_mask(p, step, drums->mask(p, step) ^ (1 << row));
        drums->selected_instrument = row;
        drums->selected_step = step;
        // Tells the panel values' listeners about the change after the selection is updated.
        drums->panel_values().notify_all(0);
        invalidate();
        return;
    }
    set_note_at(step, e.at);
    // The drag stays on the clicked step and keeps setting its note from the pointer's height,
    // even over other columns.
    dragging_ = true;
    drag_step_ = step;
    take_capture();
}

void CMySeqGridCtrl::mouse_move(const MouseEvent& e) {
    if (dragging_ && store_) set_note_at(drag_step_, e.at);
}

void CMySeqGridCtrl::mouse_up(const MouseEvent&) {
    if (!dragging_) return;
    dragging_ = false;
    release_capture();
}

void CMySeqGridCtrl::refresh() {
    if (store_) store_->follow_engine();
}

void CMySeqGridCtrl::paint_self(PaintContext& dc) {
    const Rect box = Rect::of({}, rect.size());
    dc.fill_rect(box, BACKGROUND);
    dc.frame_rect(box, GRID);
    if (!store_) return;
    // The lamp is filled while the beat level is above zero and only outlined otherwise.
    if (store_->beat_level() > 0) dc.fill_rect(lamp(), LAMP_ON);
    else dc.frame_rect(lamp(), GRID);
    const std::int32_t p = store_->current_pattern();
    const int steps = store_->step_count(p);
    if (auto* drums = dynamic_cast<const CDrumSeq*>(store_)) {
        for (int s = 0; s < steps; ++s)
            for (int r = 0; r < CDrumSeq::INSTRUMENT_COUNT; ++r) {
                const Rect c = cell(s, r);
                if (drums->mask(p, s) & (1 << r)) dc.fill_rect(c, CELL_ON);
                else dc.frame_rect(c, GRID);
                if (r == drums->selected_instrument && s == drums->selected_step) dc.frame_rect(c, SELECTED);
            }
        return;
    }
    const auto& steps_of = dynamic_cast<const CStepSeq2&>(*store_);
    for (int s = 0; s < steps; ++s) {
        const Rect c = cell(s, 0);
        dc.frame_rect(c, GRID);
        const SeqStep& step = steps_of.step(p, s);
        if (step.note >= 0) {
            // Notes below 0 are rests and draw no bar; the bar is inset 1 pixel on each side.
            const int h = (std::min(step.note, 127) + 1) * c.height() / 128;
            dc.fill_rect({c.left + 1, c.bottom - h, c.right - 1, c.bottom}, CELL_ON);
            // A slide reaches 3 pixels across the gap towards the next step, on a half pixel, and
            // is left out on the last step.
            if (step.slide && s + 1 < steps) {
                const double y = c.bottom - h + 0.5;
                dc.line(c.right - 1, y, c.right + 2, y, CELL_ON);
            }
        }
        if (s == store_->selected_step) dc.frame_rect(c, SELECTED);
    }
}

std::unique_ptr<CVisualOb> make_sequencer_visual(CDocOb& object) {
    auto* store = dynamic_cast<CPattSeq*>(&object);
    if (!store) return nullptr;
    auto grid = std::make_unique<CMySeqGridCtrl>(*store);
    grid->rect = Rect::of({}, CMySeqGridCtrl::natural_size(*store));
    auto g = std::make_unique<CGroup>();
    g->set_document_object(store);
    g->add(make_module_title(*store), 0, 0);
    g->add(std::move(grid), 1, 0);
    // The group takes the store's panel position with an empty size.
    g->rect = Rect::of({store->panel_rect.left, store->panel_rect.top}, {});
    return g;
}

}  // namespace tf
