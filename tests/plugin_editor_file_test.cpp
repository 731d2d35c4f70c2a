// A panel widget asks the plug-in's editor for a file: the chooser runs
// beside the host, idle goes on, and the chosen path reaches the widget's
// callback from a later idle; one chooser at a time, none after close.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/message_box.h"
#include "editor/my_edit.h"
#include "editor/path_entry_box.h"
#include "editor/tessaform_view.h"
#include "editor/visual_tree.h"
#include "host/file_chooser.h"
#include "host/tf_vst.h"
#include "host/tf_vst_editor.h"
#include "host/vst_host.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/plugin_patches.h"
#include "tests/support/x11_test_support.h"

namespace tf {
namespace {

using plugin_test::quiet_host;

// Each test gets the plug-in built from make_patch({}) written into a temporary folder, its editor
// opened in a window on the shared Xvfb display, and the WindowServices of the editor's top view,
// through which it asks for files. Without Xvfb the test is skipped.
class PluginEditorFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
        server = &test::shared_display_for_tests();
        host = std::make_unique<test::TestDisplay>(server->display_name());
        effect = tessaform_main(quiet_host, plugin_test::write_data_file_origin(folder, "files",
                                                                               plugin_test::make_patch({})));
        ASSERT_NE(effect, nullptr);
        const Window parent = host->make_parent({300, 200}, true);
        // effEditOpen takes the parent window's id through the pointer argument and answers 1 once
        // the editor is open.
        ASSERT_EQ(dispatch(effEditOpen, reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))), 1);
        editor = static_cast<TfVst*>(AudioEffect::from(effect))->vst_editor();
        auto* top = dynamic_cast<CTessaformViewBase*>(editor->content());
        ASSERT_NE(top, nullptr);
        services = top->tree()->services;
        ASSERT_NE(services, nullptr);
    }
    void TearDown() override {
        // The chooser program set by a test is cleared so that it does not carry into the next
        // test.
        FileChooser::program_override().clear();
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    intptr_t dispatch(std::int32_t opcode, void* ptr = nullptr) {
        return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
    }
    // A stand-in chooser that notes its arguments and answers `answer`.
    void chooser(const std::string& answer) {
        const std::string script = folder.file("chooser.sh");
        // The script writes its arguments to args, sleeps 0.1 s and then prints the answer, so the
        // answer can only reach the widget from an idle after choose_file has returned.
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" > " << folder.path() << "/args\nsleep 0.1\necho '" << answer
                              << "'\n";
        chmod(script.c_str(), 0755);
        FileChooser::program_override() = script;
    }
    std::string arguments() const {
        std::string line;
        // This is empty when the script never ran and args does not exist.
        std::getline(std::ifstream(folder.file("args")), line);
        return line;
    }

    test::XvfbServer* server = nullptr;
    std::unique_ptr<test::TestDisplay> host;
    plugin_test::TempFolder folder;
    AEffect* effect = nullptr;
    tf_vst_editor* editor = nullptr;
    WindowServices* services = nullptr;
};

TEST_F(PluginEditorFiles, TheChosenPathReachesThePanelFromIdle) {
    chooser("/samples/kick.wav");
    std::vector<std::string> chosen;
    services->choose_file("File Name", false, "Wavefile", [&](const std::string& p) { chosen.push_back(p); });
    // A second request while the first is open is not started.
    services->choose_file("Other", true, "", [&](const std::string& p) { chosen.push_back("second " + p); });
    EXPECT_TRUE(chosen.empty()) << "nothing before idle";
    // Idle is dispatched again and again until the first callback has run.
    ASSERT_TRUE(test::run_until([&] { dispatch(effEditIdle); }, [&] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<std::string>{"/samples/kick.wav"});
    // echo joins the arguments with spaces, so the title "File Name" shows here as two words.
    EXPECT_EQ(arguments(), "--file-selection --title=File Name --file-filter=* --filename=Wavefile");
}

TEST_F(PluginEditorFiles, ACancelledOrClosedChooserAnswersNothing) {
    chooser("");  // the user cancelled: no path
    int answers = 0;
    services->choose_file("File Name", false, "", [&](const std::string&) { ++answers; });
    // Thirty idles 10 ms apart outlast the script's 0.1 s sleep, so an answer would have been
    // delivered by now.
    for (int i = 0; i < 30; ++i) {
        dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(answers, 0);
    chooser("/late.wav");
    services->choose_file("File Name", true, "", [&](const std::string&) { ++answers; });
    // The editor closes while the second chooser still sleeps; no callback may run from the close.
    dispatch(effEditClose);
    EXPECT_EQ(answers, 0);
}

// Without a chooser program the path is asked for in the panel: typed over
// the start text, Enter hands it on (from the next idle); Escape gives up.
TEST_F(PluginEditorFiles, NoChooserProgramAsksForThePathInThePanel) {
    // A chooser program that does not exist makes choose_file fall back to the entry box in the
    // panel.
    FileChooser::program_override() = "/nonexistent/chooser";
    auto* top = dynamic_cast<CTessaformViewBase*>(editor->content());
    // The box is the top view's first child; the cast gives null when that child is something
    // else.
    const auto box = [&] { return dynamic_cast<PathEntryBox*>(top->children().front().get()); };
    const auto type = [&](const std::string& text) {
        // Each character goes to the view as a CHARACTER key event.
        for (char c : text) editor->content()->key({KeyEvent::CHARACTER, Key::OTHER, static_cast<char32_t>(c)});
    };
    std::vector<std::string> messages, chosen;
    ScopedMessageSink capture([&](const std::string& text, MessageIcon) { messages.push_back(text); });

    services->choose_file("File Name", false, "start.wav", [&](const std::string& p) { chosen.push_back(p); });
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->title(), "File Name");
    EXPECT_EQ(box()->edit().text(), "start.wav");
    type("/samples/snare.wav");  // the start text was selected: typing replaces it
    editor->content()->key({KeyEvent::DOWN, Key::ENTER});
    // Enter leaves the path pending; the next effEditIdle runs the callback and removes the box.
    EXPECT_TRUE(chosen.empty()) << "handed on between events";
    dispatch(effEditIdle);
    EXPECT_EQ(chosen, std::vector<std::string>{"/samples/snare.wav"});
    EXPECT_EQ(box(), nullptr);

    services->choose_file("File Name", true, "", [&](const std::string& p) { chosen.push_back("again " + p); });
    ASSERT_NE(box(), nullptr);
    type("/tmp/x.wav");
    editor->content()->key({KeyEvent::DOWN, Key::ESCAPE});
    dispatch(effEditIdle);
    EXPECT_EQ(box(), nullptr);
    // Escape ran no callback, so only the first answer is there.
    EXPECT_EQ(chosen.size(), 1u);
    // Neither the missing program nor the two entries raised a message.
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace tf
