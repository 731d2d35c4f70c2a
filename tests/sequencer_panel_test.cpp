// The sequencers' pattern editor on the panel: what it draws for the steps
// and drum cells (measured as pixels at their places), and what a click or a
// drag changes in the pattern store.

#include <gtest/gtest.h>

#include <cairo.h>

#include <vector>

#include "document/pattern_sequencer.h"
#include "editor/paint_context.h"
#include "editor/sequencer_grid.h"
#include "editor/visual_factory.h"

namespace tf {
namespace {

class Canvas {
public:
    explicit Canvas(CVisualOb& v) : size_(v.rect.size()), pixels_(static_cast<std::size_t>(size_.width * size_.height)) {
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels_.data()), CAIRO_FORMAT_RGB24, size_.width, size_.height, size_.width * 4);
        {
            PaintContext dc(pixels_.data(), size_.width, Rect::of({}, size_), surface);
            v.paint_self(dc);
        }
        cairo_surface_destroy(surface);
    }
    std::uint32_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * size_.width + x)] & 0xFFFFFF; }
    // The highest row of column x holding `colour` between top and bottom; -1 for none.
    int top_of(int x, int top, int bottom, std::uint32_t colour) const {
        for (int y = top; y < bottom; ++y)
            if (at(x, y) == colour) return y;
        return -1;
    }

private:
    Size size_;
    std::vector<std::uint32_t> pixels_;
};

MouseEvent click_at(Point p, MouseEvent::Kind kind = MouseEvent::DOWN) {
    MouseEvent e;
    e.kind = kind;
    e.at = p;
    e.button = MouseEvent::LEFT;
    return e;
}

struct StepGrid : ::testing::Test {
    StepGrid() {
        seq.set_step(1, 2, SeqStep{127, 100, 1, 0, false});
        seq.set_step(1, 3, SeqStep{-1, 100, 1, 0, false});
        grid = std::make_unique<CMySeqGridCtrl>(seq);
        grid->rect = Rect::of({}, CMySeqGridCtrl::natural_size(seq));
    }
    CStepSeq2 seq;
    std::unique_ptr<CMySeqGridCtrl> grid;
};

// Each of steps 0, 1, 2, 3 and 15 is probed at the middle column of its cell; step 15 is the last
// of the pattern's 16, step 2 holds the fixture's note 127 and step 3 its rest.
TEST_F(StepGrid, BarsStandAsHighAsTheirNotesAndTheSelectedStepIsFramed) {
    const Canvas c(*grid);
    for (int step : {0, 1, 2, 3, 15}) {
        const Rect cell = grid->cell(step, 0);
        const int x = (cell.left + cell.right) / 2;
        const int top = c.top_of(x, cell.top, cell.bottom, CMySeqGridCtrl::CELL_ON);
        const int note = seq.step(1, step).note;
        if (note < 0) {
            EXPECT_EQ(top, -1) << "a rest draws no bar";
        } else {
            // The bar's top is measured down from the cell's bottom in 128ths of its height: note
            // 127 gives (127 + 1) × h / 128 = h, so the bar reaches cell.top; note 0 gives h /
            // 128, a sliver at the bottom.
            EXPECT_EQ(top, cell.bottom - (note + 1) * cell.height() / 128) << "step " << step;
        }
    }
    const Rect selected = grid->cell(0, 0);
    // The selection frame is probed at the left edge of step 0's cell, halfway down, so a bar
    // drawn inside the cell cannot hide it.
    EXPECT_EQ(c.at(selected.left, (selected.top + selected.bottom) / 2), CMySeqGridCtrl::SELECTED);
    // Steps past the pattern's 16 are not drawn.
    const Rect beyond = grid->cell(20, 0);
    EXPECT_EQ(c.at(beyond.left, (beyond.top + beyond.bottom) / 2), CMySeqGridCtrl::BACKGROUND);
}

TEST_F(StepGrid, AClickSelectsTheStepAndADragSetsItsNote) {
    const Rect cell = grid->cell(5, 0);
    const int x = cell.left + 2;
    // One press both selects step 5 and sets its note from the height of the press: halfway up the
    // cell gives 63.
    grid->mouse_down(click_at({x, cell.bottom - cell.height() / 2}));
    EXPECT_EQ(seq.selected_step, 5);
    EXPECT_EQ(seq.step(1, 5).note, 63);
    grid->mouse_move(click_at({x, cell.top}, MouseEvent::MOVE));
    EXPECT_EQ(seq.step(1, 5).note, 127);
    // Dragging 30 pixels below the cell clamps the note at 0 instead of letting it go negative,
    // where it would read as a rest.
    grid->mouse_move(click_at({x, cell.bottom + 30}, MouseEvent::MOVE));
    EXPECT_EQ(seq.step(1, 5).note, 0) << "below the grid the note stays at its lowest";
    grid->mouse_up(click_at({x, cell.bottom}, MouseEvent::UP));
    grid->mouse_move(click_at({x, cell.top}, MouseEvent::MOVE));
    EXPECT_EQ(seq.step(1, 5).note, 0) << "after the button is up moving changes nothing";
    // Step 4 keeps its note 48, so the drag changed only the step first pressed, even though it
    // moved across the cell's full height.
    EXPECT_EQ(seq.step(1, 4).note, 48);
}

TEST_F(StepGrid, TheLampShowsTheEnginesBeat) {
    const Rect lamp = grid->lamp();
    const Point inside{(lamp.left + lamp.right) / 2, (lamp.top + lamp.bottom) / 2};
    EXPECT_NE(Canvas(*grid).at(inside.x, inside.y), CMySeqGridCtrl::LAMP_ON);
    // show_playing alone does not change what is drawn; the lamp shows LAMP_ON only once refresh
    // has run.
    seq.show_playing(0, 100);  // the engine, on the audio thread
    grid->refresh();
    EXPECT_EQ(Canvas(*grid).at(inside.x, inside.y), CMySeqGridCtrl::LAMP_ON);
}

// The drum pattern starts with row 1 on at step 0, row 2 off there, and row 12 on at step 2; these
// are the cells probed first.
TEST(DrumGrid, CellsShowTheMaskAndAClickTogglesOne) {
    CDrumSeq seq;
    CMySeqGridCtrl grid(seq);
    grid.rect = Rect::of({}, CMySeqGridCtrl::natural_size(seq));
    auto middle = [&](int step, int row) {
        const Rect r = grid.cell(step, row);
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    {
        const Canvas c(grid);
        const Point kick = middle(0, 1), snare = middle(0, 2), hat = middle(2, 12);
        EXPECT_EQ(c.at(kick.x, kick.y), CMySeqGridCtrl::CELL_ON);
        EXPECT_EQ(c.at(snare.x, snare.y), CMySeqGridCtrl::BACKGROUND);
        EXPECT_EQ(c.at(hat.x, hat.y), CMySeqGridCtrl::CELL_ON);
    }
    // Clicking row 2 of step 1 sets bit 1 << 2 (0x4) in that step's mask and selects instrument 2
    // as well.
    grid.mouse_down(click_at(middle(1, 2)));
    EXPECT_EQ(seq.mask(1, 1), 0x4);
    EXPECT_EQ(seq.selected_instrument, 2);
    // Clicking an on cell turns it off: row 1 was the only bit set at step 0, so that step's mask
    // becomes 0.
    grid.mouse_down(click_at(middle(0, 1)));
    EXPECT_EQ(seq.mask(1, 0), 0);
    const Canvas c(grid);
    const Point snare = middle(1, 2);
    EXPECT_EQ(c.at(snare.x, snare.y), CMySeqGridCtrl::CELL_ON);
}

TEST(SequencerVisual, ThePanelMakesTheGridUnderTheTitleAndOutlivesNeither) {
    auto seq = std::make_unique<CStepSeq2>();
    seq->title = "Steps";
    std::unique_ptr<CVisualOb> v = make_visual(*seq, 128);
    ASSERT_NE(v, nullptr);
    CMySeqGridCtrl* grid = nullptr;
    // The grid is found among the panel's children by its type; if there were several, the last
    // one found would be kept.
    for (const auto& child : v->children())
        if (auto* g = dynamic_cast<CMySeqGridCtrl*>(child.get())) grid = g;
    ASSERT_NE(grid, nullptr);
    // The store goes first: the grid forgets it and draws its empty frame.
    seq.reset();
    EXPECT_FALSE(grid->can_take_mouse());
    const Canvas c(*grid);
    EXPECT_EQ(c.at(grid->cell(0, 0).left + 2, grid->cell(0, 0).bottom - 2), CMySeqGridCtrl::BACKGROUND);
}

}  // namespace
}  // namespace tf
