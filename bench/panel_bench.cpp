// Cost of painting the panel: a full repaint of the example instrument's
// panel, of a 1000 × 700 panel holding 200 knobs with readouts in groups,
// and the idle check when nothing changed (which must paint nothing).

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "document/container.h"
#include "document/control.h"
#include "document/module_factory.h"
#include "document/panel_box.h"
#include "document/tessaform_doc.h"
#include "editor/panel_snapshot.h"
#include "editor/panel_view.h"
#include "editor/tessaform_view.h"
#include "host/classic_synth_patch.h"

namespace tf {
namespace {

// Members are destroyed last first, so the image and view go before the containers and document
// they were made from.
struct Panel {
    CTessaformDocVST doc;
    std::unique_ptr<CContainer> own;  // a container made here, not loaded
    std::unique_ptr<WindowContent> view;
    PanelImage image;

    // The snapshot taken right after attaching gives the image every later paint reuses; its size
    // is the full repaint's rect.
    void open(CContainer& main) {
        view = make_panel_view(main);
        view->attach(nullptr);
        image = snapshot(*view);
    }
};

std::unique_ptr<Panel> example_panel() {
    auto p = std::make_unique<Panel>();
    // A failed load throws, so no case times an empty panel.
    if (!p->doc.load(make_classic_synth_patch()).ok) throw std::runtime_error("example does not load");
    p->open(*p->doc.main_container());
    return p;
}

// 200 knobs, 20 to a row, each row in a titled group.
std::unique_ptr<Panel> crowded_panel() {
    auto p = std::make_unique<Panel>();
    // The factory's object is released and re-owned as a container; the cast relies on the
    // "Container" type making one.
    p->own.reset(static_cast<CContainer*>(create_document_object("Container").release()));
    CContainer& c = *p->own;
    c.panel_window_rect = {0, 0, 1000, 700};
    for (int row = 0; row < 10; ++row) {
        auto group = create_document_object("Panel Group");
        auto* box = static_cast<CPanelBox2*>(group.get());
        box->title = "Row " + std::to_string(row + 1);
        // Rows stride 69 pixels: row 1's group spans y 73 to 139, and its knobs y 87 to 135,
        // inside it.
        box->rect = {4, 4 + row * 69, 996, 4 + row * 69 + 66};
        c.add_object(std::move(group));
        for (int col = 0; col < 20; ++col) {
            auto made = create_document_object("Slider");
            auto* knob = dynamic_cast<CControl*>(made.get());
            if (!knob) throw std::runtime_error("no slider");
            knob->title = "K" + std::to_string(row * 20 + col);
            // Knobs are 48 pixels square at a 49-pixel pitch: column 19 spans x 941 to 989, within
            // the group's right edge at 996.
            knob->panel_rect = {10 + col * 49, 18 + row * 69, 58 + col * 49, 66 + row * 69};
            for (const auto& pin : knob->pins)
                if (pin->name() == "Appearance") pin->value_text = "7";  // small knob
            // Starting values run from 0 to 9.5 in half steps along a row.
            knob->write_value(0, std::to_string(col * 0.5));
            c.add_object(std::move(made));
        }
    }
    p->open(c);
    return p;
}

// Repaints the whole image each iteration; the panel is built once, outside the timed loop.
void full_repaint(benchmark::State& state, std::unique_ptr<Panel> (*make)()) {
    auto p = make();
    const Rect all = Rect::of({}, p->image.size);
    for (auto _ : state) {
        paint_into(*p->view, all, p->image);
        benchmark::DoNotOptimize(p->image.pixels.data());
    }
    state.counters["pixels"] = static_cast<double>(all.width()) * all.height();
}

void BM_PanelFullRepaint_Example(benchmark::State& state) { full_repaint(state, example_panel); }
void BM_PanelFullRepaint_200Knobs_1000x700(benchmark::State& state) { full_repaint(state, crowded_panel); }

void BM_PanelIdleWithNothingChanged(benchmark::State& state) {
    auto p = crowded_panel();
    // Clears the dirt left by building the panel, so the loop sees only changes made while timing.
    p->view->take_dirty();
    auto* top = dynamic_cast<CTessaformViewBase*>(p->view.get());
    const auto tiles_before = top->tiles_painted();
    for (auto _ : state) {
        const Rect dirty = p->view->take_dirty();
        if (!dirty.empty()) paint_into(*p->view, dirty, p->image);
    }
    // Any tile painted during the loop fails the case instead of reporting a time.
    if (top->tiles_painted() != tiles_before) state.SkipWithError("painted although nothing changed");
}

BENCHMARK(BM_PanelFullRepaint_Example)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelFullRepaint_200Knobs_1000x700)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelIdleWithNothingChanged);

}  // namespace
}  // namespace tf
