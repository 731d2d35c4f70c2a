#pragma once
// CMySeqGridCtrl: the pattern editor of "Step Sequencer" and "Drum
// Sequencer". It shows the current pattern, one column per step:
// - step sequencer: a bar per step as high as its note (none for a rest), the
//   selected step framed, a slide drawn as a line into the next step; a click
//   selects the step and sets its note by height, a drag goes on setting it;
// - drum sequencer: one row per instrument (the accent row on top), a filled
//   cell per set bit; a click toggles the cell and selects its instrument.
// A lamp in the corner shows the engine's beat. Edits go through the store's
// panel values ("StepNum", "Note") or its masks, so the engine rebuilds its
// next bar. Editor thread only.

#include <memory>

#include "editor/graph_area_colours.h"
#include "editor/visual_ob.h"

namespace tf {

class CPattSeq;
class CDocOb;

class CMySeqGridCtrl : public CVisualOb {
public:
    static constexpr int MARGIN = 4;
    static constexpr int LAMP = 6;  // the beat lamp's side, in the top right corner
    static constexpr int CELL_WIDTH = 12;
    static constexpr int DRUM_ROW_HEIGHT = 8;
    static constexpr int STEP_HEIGHT = 100;  // room for the note bars
    static constexpr std::uint32_t BACKGROUND = graph_area::BACKGROUND;
    static constexpr std::uint32_t GRID = graph_area::GRID;
    static constexpr std::uint32_t CELL_ON = 0x00C8FF;
    static constexpr std::uint32_t SELECTED = 0xFFB45C;
    static constexpr std::uint32_t LAMP_ON = 0xFF3030;

    explicit CMySeqGridCtrl(CPattSeq& store);
    ~CMySeqGridCtrl() override;

    // The size that shows 32 steps (of the store's kind).
    static Size natural_size(const CPattSeq& store);
    // Where things are, in own pixels.
    Rect cell(int step, int row) const;  // row: drum rows; 0 for the step bars
    Rect lamp() const;
    // The step and row under `p`; false outside the grid.
    bool hit_cell(Point p, int& step, int& row) const;

    void OnNotify(Notifier* sender, int code, int argument) override;
    bool can_take_mouse() const override { return store_ != nullptr; }
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    void refresh() override;
    void paint_self(PaintContext& dc) override;

private:
    int rows() const;
    void set_note_at(int step, Point p);
    void listen(bool on);

    CPattSeq* store_;
    bool dragging_ = false;
    int drag_step_ = -1;
};

// The visual of a sequencer (its title above the grid); null for any other object.
std::unique_ptr<CVisualOb> make_sequencer_visual(CDocOb& object);

}  // namespace tf
