// The envelope editor of "Multistage Env": its point text with the sustain
// mark, the segment commands of its context menu, edits stored and sent as
// a new shape, and a patch's envelope playing the shape stored with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/envelope_points.h"
#include "document/self_drawing_controls.h"
#include "document/tessaform_doc.h"
#include "editor/envelope_editor.h"
#include "modules/envelope_edit_shape.h"
#include "modules/ug_envelope_ms.h"
#include "tests/graph_test_support.h"

namespace tf {
namespace {

// Empty text gives the default three-point shape with its sustain on point 1. The text writes each
// point as "(time,level)" with six decimals and puts "S" before the sustain point. Text that does
// not parse also gives the default.
TEST(EnvelopePoints, TextWithTheSustainMarkReadsBackAsWritten) {
    const EnvelopePoints def = EnvelopePoints::parse("");
    EXPECT_EQ(def.count(), 3);
    EXPECT_EQ(def.sustain(), 1);
    EXPECT_EQ(def.text(), "(0.100000,1.000000)S(0.400000,0.800000)(1.000000,0.000000)");
    EXPECT_EQ(EnvelopePoints::parse(EnvelopePoints::DEFAULT_TEXT).text(), def.text());

    const EnvelopePoints p = EnvelopePoints::parse("(0.05,0.9)(0.2,0.6)S(0.3,0.6)(0.9,0.0)");
    ASSERT_EQ(p.count(), 4);
    EXPECT_EQ(p.sustain(), 2);
    EXPECT_FLOAT_EQ(p.points()[1].time, 0.2f);
    EXPECT_FLOAT_EQ(p.points()[1].level, 0.6f);
    EXPECT_EQ(EnvelopePoints::parse(p.text()).text(), p.text());
    // Without an "S" mark, sustain is -1.
    EXPECT_EQ(EnvelopePoints::parse("(0.1,1)(0.5,0)").sustain(), -1) << "no mark, no sustain";
    EXPECT_EQ(EnvelopePoints::parse("nonsense").text(), def.text());
}

TEST(EnvelopePoints, StoredValuesAreKeptInOrderAndRange) {
    const EnvelopePoints p = EnvelopePoints::parse("(0.5,1.7)(0.2,-0.3)(1.0,0.5)");
    EXPECT_FLOAT_EQ(p.points()[0].level, 1.0f);
    EXPECT_FLOAT_EQ(p.points()[1].time, 0.5f) << "a point never comes before its predecessor";
    EXPECT_FLOAT_EQ(p.points()[1].level, 0.0f);
}

// Segment n ends at point n, so segment 0 has no earlier point and cannot be deleted. Deleting
// segment 1 removes the sustain point and the mark with it. An insert adds the midpoint of the
// segment: (0.1+0.4)/2 = 0.25 and (1+0.8)/2 = 0.9, and from the origin (0,0) it adds (0.05,0.5).
// Toggling the segment that already holds the sustain clears it.
TEST(EnvelopePoints, SegmentCommands) {
    struct Case {
        const char* name;
        int command;
        int segment;
        bool changes;
        const char* result;
    } cases[] = {
        {"delete the sustain segment", Ctl_Env_Edit::CMD_DEL_SEGMENT, 1, true, "(0.1,1)(1,0)"},
        {"delete the last one", Ctl_Env_Edit::CMD_DEL_SEGMENT, 2, true, "(0.1,1)S(0.4,0.8)"},
        {"the first has no predecessor", Ctl_Env_Edit::CMD_DEL_SEGMENT, 0, false, "(0.1,1)S(0.4,0.8)(1,0)"},
        {"insert before the sustain point", Ctl_Env_Edit::CMD_INS_SEGMENT, 1, true,
         "(0.1,1)(0.25,0.9)S(0.4,0.8)(1,0)"},
        {"insert at the start", Ctl_Env_Edit::CMD_INS_SEGMENT, 0, true, "(0.05,0.5)(0.1,1)S(0.4,0.8)(1,0)"},
        {"sustain moves", Ctl_Env_Edit::CMD_SUSTAIN_SEG, 0, true, "S(0.1,1)(0.4,0.8)(1,0)"},
        {"sustain again clears it", Ctl_Env_Edit::CMD_SUSTAIN_SEG, 1, true, "(0.1,1)(0.4,0.8)(1,0)"},
    };
    for (const Case& c : cases) {
        EnvelopePoints p = EnvelopePoints::parse(EnvelopePoints::DEFAULT_TEXT);
        bool changed = false;
        switch (c.command) {
            case Ctl_Env_Edit::CMD_DEL_SEGMENT: changed = p.delete_segment(c.segment); break;
            case Ctl_Env_Edit::CMD_INS_SEGMENT: changed = p.insert_segment(c.segment); break;
            default: changed = p.toggle_sustain(c.segment); break;
        }
        EXPECT_EQ(changed, c.changes) << c.name;
        // Both sides go through parse, so short and six-decimal texts compare equal.
        EXPECT_EQ(p.text(), EnvelopePoints::parse(c.result).text()) << c.name;
    }
}

// Each slope is the size of the level change over the segment's time, counted as positive for
// falls too. The segment ending at the sustain point is marked sustain, and the last segment is
// marked end.
TEST(EnvelopePoints, TheEnginePlaysEachSegmentInItsTime) {
    const EnvelopeShape s = envelope_shape_from_points(EnvelopePoints::parse(EnvelopePoints::DEFAULT_TEXT));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FLOAT_EQ(s[0].slope, 10.0f);       // 0 to 1 in 0.1 s
    EXPECT_FLOAT_EQ(s[1].slope, 0.2f / 0.3f);  // 1 to 0.8 in 0.3 s
    EXPECT_FLOAT_EQ(s[2].slope, 0.8f / 0.6f);  // 0.8 to 0 in 0.6 s
    EXPECT_EQ(s[1].kind, EnvelopePoint::sustain);
    EXPECT_EQ(s[2].kind, EnvelopePoint::end);
    EXPECT_FLOAT_EQ(s[1].level, 0.8f);
}

// The editor widget on a control made in code, 208 × 108 pixels: with the
// 4-pixel margin, 200 pixels for the 1 s of the default shape, 100 for level 1.
class EnvelopeEditor : public ::testing::Test {
protected:
    // A document object made by name must be a Ctl_Env_Edit.
    void SetUp() override {
        made = create_document_object("Multistage Env");
        env = dynamic_cast<Ctl_Env_Edit*>(made.get());
        ASSERT_NE(env, nullptr);
        saved = Ctl_Env_Edit::shape_sender();
        // The global shape sender is swapped for one that records the stored text. TearDown
        // restores it so no later test keeps a lambda that captures this fixture.
        Ctl_Env_Edit::shape_sender() = [this](Ctl_Env_Edit& e) { sent.push_back(e.read_value(-1)); };
        ctrl = std::make_unique<CMyEnvEditCtrl>(*env);
        // Pixels map as x = 4 + 200·time and y = 4 + 100·(1 − level). For example, (0.4 s, 0.8)
        // maps to (84, 24).
        ctrl->rect = {0, 0, 208, 108};
    }
    void TearDown() override { Ctl_Env_Edit::shape_sender() = saved; }

    std::unique_ptr<CDocOb> made;
    Ctl_Env_Edit* env = nullptr;
    std::unique_ptr<CMyEnvEditCtrl> ctrl;
    std::function<void(Ctl_Env_Edit&)> saved;
    std::vector<std::string> sent;
};

// Program -1 and program 127 both read back the default text.
TEST_F(EnvelopeEditor, AnEmptyControlHoldsTheDefaultShape) {
    EXPECT_EQ(env->read_value(-1), EnvelopePoints::DEFAULT_TEXT);
    EXPECT_EQ(env->read_value(127), EnvelopePoints::DEFAULT_TEXT);
}

// x = 300 lies past the drawing and still picks the last segment, 2.
TEST_F(EnvelopeEditor, TheMenuOffersDeleteOnlyWhereASegmentHasAPredecessor) {
    // Segment 0 spans pixels 4…24; the sustain segment 1 spans 24…84.
    EXPECT_EQ(ctrl->segment_at({10, 50}), 0);
    EXPECT_EQ(ctrl->segment_at({60, 50}), 1);
    EXPECT_EQ(ctrl->segment_at({300, 50}), 2);
    auto ids = [](const std::vector<MenuItem>& items) {
        std::vector<int> out;
        for (const auto& i : items) out.push_back(i.id);
        return out;
    };
    auto checked = [](const std::vector<MenuItem>& items, int id) {
        for (const auto& i : items)
            if (i.id == id) return i.checked;
        return false;
    };
    std::vector<MenuItem> first, sustained, last;
    ctrl->menu_items_at({10, 50}, first);
    ctrl->menu_items_at({60, 50}, sustained);
    ctrl->menu_items_at({150, 50}, last);
    const int del = Ctl_Env_Edit::CMD_DEL_SEGMENT, ins = Ctl_Env_Edit::CMD_INS_SEGMENT,
              sus = Ctl_Env_Edit::CMD_SUSTAIN_SEG;
    // Delete is left out only for segment 0. The order of the rest stays delete, insert, sustain.
    EXPECT_EQ(ids(first), (std::vector<int>{ins, sus}));
    EXPECT_EQ(ids(sustained), (std::vector<int>{del, ins, sus}));
    EXPECT_EQ(ids(last), (std::vector<int>{del, ins, sus}));
    EXPECT_FALSE(checked(first, sus));
    EXPECT_TRUE(checked(sustained, sus)) << "the sustain segment is checked";
    EXPECT_FALSE(checked(last, sus));
    EXPECT_EQ(sustained[0].text, "Del Segment");
    EXPECT_EQ(sustained[1].text, "Ins Segment");
    EXPECT_EQ(sustained[2].text, "Sustain Seg");
}

// Each accepted command stores the new text and sends it once, and a refused one sends nothing.
// After the sustain moves to point 0, an insert at the start shifts it to point 1, which gives 3
// sends in all.
TEST_F(EnvelopeEditor, CommandsStoreTheTextAndSendTheShape) {
    ctrl->command(Ctl_Env_Edit::CMD_DEL_SEGMENT, {10, 50});  // segment 0: refused
    EXPECT_TRUE(sent.empty());
    ctrl->command(Ctl_Env_Edit::CMD_DEL_SEGMENT, {60, 50});
    EXPECT_EQ(env->read_value(-1), EnvelopePoints::parse("(0.1,1)(1,0)").text());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.back(), env->read_value(-1));
    ctrl->command(Ctl_Env_Edit::CMD_SUSTAIN_SEG, {10, 50});
    EXPECT_EQ(env->points().sustain(), 0);
    ctrl->command(Ctl_Env_Edit::CMD_INS_SEGMENT, {10, 50});
    EXPECT_EQ(env->read_value(-1), EnvelopePoints::parse("(0.05,0.5)S(0.1,1)(1,0)").text());
    EXPECT_EQ(sent.size(), 3u);
}

// Pixel (64, 54) becomes time (64−4)/200 = 0.3 and level 1 − (54−4)/100 = 0.5.
TEST_F(EnvelopeEditor, DraggingAPointKeepsItBetweenItsNeighbours) {
    // The sustain point (0.4 s, 0.8) is drawn at (84, 24).
    EXPECT_EQ(ctrl->point_at({84, 24}), 1);
    MouseEvent e;
    e.button = MouseEvent::LEFT;
    e.at = {84, 24};
    ctrl->mouse_down(e);
    e.at = {64, 54};  // 0.3 s, level 0.5
    ctrl->mouse_move(e);
    EnvelopePoints p = env->points();
    EXPECT_NEAR(p.points()[1].time, 0.3f, 1e-6);
    EXPECT_NEAR(p.points()[1].level, 0.5f, 1e-6);
    EXPECT_EQ(p.sustain(), 1);
    // Time is clamped to the next point's 1.0 and level to 1. The whole drag sends two shapes.
    e.at = {300, -50};  // past the next point and above the top
    ctrl->mouse_move(e);
    ctrl->mouse_up(e);
    p = env->points();
    EXPECT_FLOAT_EQ(p.points()[1].time, 1.0f);
    EXPECT_FLOAT_EQ(p.points()[1].level, 1.0f);
    EXPECT_EQ(sent.size(), 2u);
}

// --- A patch's envelope plays its stored shape -------------------------------

class StoredShape : public graph_test::DocFixture {
protected:
    // Makes a patch of "Multistage Env" into a recorder, stores `text` as the
    // envelope's shape, writes and reloads the patch, and builds the reloaded one.
    void build_loaded(const std::string& text) {
        CUG* module = add("Multistage Env", "Env");
        CUG* rec = add("test:recorder", "Rec");
        wire(pin(module, "Signal Out"), pin(rec, "In"));
        // The shape is stored as program 0's text.
        dynamic_cast<Ctl_Env_Edit&>(*module).write_value(0, text);
        CTessaformDocVST made;
        // The patch is written out and loaded back, so the test plays the stored shape as
        // reloading gives it.
        made.set_root(std::move(root));
        const std::vector<std::uint8_t> bytes = made.write();
        auto result = loaded.load(bytes);
        ASSERT_TRUE(result.ok) << result.error;
        root.reset();
        // The reloaded editor and recorder are found among the root's children by type and title.
        for (const auto& c : loaded.root()->children) {
            if (auto* e = dynamic_cast<Ctl_Env_Edit*>(c.get())) editor = e;
            else if (auto* r = dynamic_cast<CUG*>(c.get()); r && r->title == "Rec") recorder = r;
        }
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(recorder, nullptr);
        EXPECT_EQ(editor->read_value(0), text);
        graph = BuildGraph(*loaded.root(), master);
        ASSERT_NE(graph, nullptr);
        master.Start(graph.get());
        master.SetEngineRunning(true);
        started = true;
    }
    std::vector<float> render(int samples) {
        auto* r = unit<testing::Recorder>(recorder);
        r->samples.clear();
        // Blocks of 64 are processed, so up to 63 samples beyond the requested count can be
        // rendered.
        for (int done = 0; done < samples; done += 64) master.Process(64);
        return r->samples;
    }
    // The first sample at or past `from` where the output reaches `level`
    // from the side it starts on; -1 when it never does.
    static long reaches(const std::vector<float>& out, std::size_t from, float level) {
        // The search direction comes from the sample at from, which must lie inside out. With
        // out[0] = 0 and a level of 1, the search rises.
        const bool rising = out[from] < level;
        for (std::size_t i = from; i < out.size(); ++i)
            if (rising ? out[i] >= level : out[i] <= level) return static_cast<long>(i);
        return -1;
    }
    // The graph is closed and torn down here, before the loaded member is destroyed after this
    // body.
    ~StoredShape() override {
        // The graph goes before the document it was built from.
        if (graph) {
            graph->Close();
            TearDownGraph(*loaded.root(), graph);
        }
        started = false;
    }

    CTessaformDocVST loaded;
    Ctl_Env_Edit* editor = nullptr;
    CUG* recorder = nullptr;
};

TEST_F(StoredShape, TheDefaultShapeRisesDecaysAndHolds) {
    build_loaded(EnvelopePoints::DEFAULT_TEXT);
    const double fs = master.sample_rate;
    // The unconnected gate (1 V) starts the envelope at once.
    const std::vector<float> out = render(static_cast<int>(fs * 0.6));
    const long top = reaches(out, 0, 1.0f);
    ASSERT_GE(top, 0);
    // top is a zero-based index, so top + 1 samples have passed once level 1 is reached.
    EXPECT_NEAR(top + 1, 0.1 * fs, 2.0) << "attack: 0.1 s";
    // The search starts after the peak, so it looks for a fall to 0.8.
    const long held = reaches(out, static_cast<std::size_t>(top) + 1, 0.8f);
    ASSERT_GE(held, 0);
    EXPECT_NEAR(held - top, 0.3 * fs, 2.0) << "decay to the sustain level: 0.3 s";
    // From the held sample on, every sample must be exactly the sustain level.
    for (std::size_t i = static_cast<std::size_t>(held); i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], 0.8f) << i;
}

// Without a sustain mark the envelope runs through all three segments while the gate is high,
// taking 0.05, 0.10 and 0.20 s.
TEST_F(StoredShape, AShapeWithoutSustainRunsToTheEndWhileTheGateStaysHigh) {
    build_loaded("(0.05,1.0)(0.15,0.5)(0.35,0.0)");
    const double fs = master.sample_rate;
    const std::vector<float> out = render(static_cast<int>(fs * 0.5));
    const long top = reaches(out, 0, 1.0f);
    const long half = reaches(out, static_cast<std::size_t>(top) + 1, 0.5f);
    const long silent = reaches(out, static_cast<std::size_t>(half) + 1, 0.0f);
    ASSERT_GE(top, 0);
    ASSERT_GE(half, 0);
    ASSERT_GE(silent, 0);
    EXPECT_NEAR(top + 1, 0.05 * fs, 2.0);
    EXPECT_NEAR(half - top, 0.10 * fs, 2.0);
    EXPECT_NEAR(silent - half, 0.20 * fs, 2.0);
    EXPECT_EQ(out.back(), 0.0f);
}

TEST_F(StoredShape, AnEditWhileItPlaysMovesTheHeldLevel) {
    build_loaded(EnvelopePoints::DEFAULT_TEXT);
    const double fs = master.sample_rate;
    EXPECT_FLOAT_EQ(render(static_cast<int>(fs * 0.6)).back(), 0.8f);
    EnvelopePoints p = editor->points();
    // The sustain point keeps its time and drops to level 0.5, so segment 1 falls 0.5 in 0.3 s.
    ASSERT_TRUE(p.move_point(1, 0.4f, 0.5f));
    editor->store_points(p);  // through the notify ring, as from the panel
    const std::vector<float> out = render(static_cast<int>(fs * 0.5));
    // From 0.8 down to 0.5 at the segment's slope (0.5 in 0.3 s).
    const long reached = reaches(out, 0, 0.5f);
    ASSERT_GE(reached, 0);
    // A drop of 0.3 at 0.5/0.3 per second takes 0.18 s. The 70-sample tolerance allows for the
    // edit arriving later.
    EXPECT_NEAR(reached + 1, 0.3 / (0.5 / 0.3) * fs, 70.0);
    EXPECT_FLOAT_EQ(out.back(), 0.5f);
}

TEST_F(StoredShape, AnotherProgramPlaysItsOwnShape) {
    build_loaded(EnvelopePoints::DEFAULT_TEXT);
    // Only program 1 gets the new shape, so program 0 still holds at 0.8.
    editor->write_value(1, "(0.05,1.0)S(0.1,0.3)(0.5,0.0)");
    const double fs = master.sample_rate;
    EXPECT_FLOAT_EQ(render(static_cast<int>(fs * 0.6)).back(), 0.8f);
    loaded.root()->set_program(1);
    EXPECT_FLOAT_EQ(render(static_cast<int>(fs * 0.3)).back(), 0.3f) << "held at program 1's sustain level";
    // Back up to 0.8 at the sustain segment's slope (0.2 in 0.3 s): 0.75 s.
    loaded.root()->set_program(0);
    const std::vector<float> back = render(static_cast<int>(fs * 0.8));
    EXPECT_NEAR(reaches(back, 0, 0.8f), 0.75 * fs, 70.0);
    EXPECT_FLOAT_EQ(back.back(), 0.8f);
}

}  // namespace
}  // namespace tf
