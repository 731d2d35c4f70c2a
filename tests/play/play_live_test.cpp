// `tessaform play` as a JACK client: a server of the test's own (the dummy
// driver, no sound card), the tool playing the example synthesizer, and a
// client of the test's that sends it notes and records what it plays.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tests/play/spawned_process.h"
#include "tests/support/tool_runner.h"

#ifdef TF_TEST_JACK_PLAY
#include <X11/Xlib.h>
#include <jack/jack.h>

#include "tests/play/jack_test_server.h"
#include "tests/play/note_recording_client.h"
#include "tests/support/audio_measure.h"
#include "tests/support/xvfb_server.h"
#endif

namespace tf::test::play_live {

const std::string kPlaySynthPatch = std::string(TF_SOURCE_DIR) + "/examples/classic-synth.txt";

#ifdef TF_TEST_JACK_PLAY

// Command lines the tool cannot take, and plug-ins it cannot load, end
// before any server is asked for.
TEST(PlayCommand, RefusesBadCommandLinesAndPlugins) {
    struct Case {
        const char* arguments;
        int exit_code;
        const char* says;
    };
    const Case cases[] = {
        {"", 2, "no plug-in given"},
        {"--loud x.so", 2, "unknown option --loud"},
        {"a.so b.so", 2, "more than one plug-in given"},
        {"x.so --name", 2, "--name needs a value"},
        {"/nonexistent/x.so", 1, "cannot load '/nonexistent/x.so'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolResult r = run_tool(std::string("play ") + c.arguments);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST(PlayCommand, WithoutAServerSaysSoAndFails) {
    // No server runs under this name, and the tool never starts one.
    const ToolResult r = run_command("JACK_DEFAULT_SERVER=tf_no_such_server_" + std::to_string(getpid()) + " " +
                                     shell_quote(TF_TOOL_PATH) + " play --no-editor " + shell_quote(kPlaySynthPatch) +
                                     " </dev/null");
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("cannot connect to a JACK server"), std::string::npos) << r.output;
}

class PlayLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (JackTestServer::program().empty()) GTEST_SKIP() << "JACK's server (jackd) is not installed";
        folder_ = ::testing::TempDir();
        server_ = std::make_unique<JackTestServer>(folder_);
    }

    std::unique_ptr<SpawnedProcess> start_play(const std::vector<std::string>& options) {
        std::vector<std::string> argv{TF_TOOL_PATH, "play", "--no-editor"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(kPlaySynthPatch);
        return std::make_unique<SpawnedProcess>(argv, std::vector<std::string>{server_->environment()},
                                                folder_ + "/" + server_->name() + "_play.log");
    }

    // The server refuses connections to a client that is not active yet:
    // the first one that holds says the tool is playing.
    static bool connect_when_ready(jack_client_t* client, const std::string& from, const std::string& to,
                                   SpawnedProcess& play) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until && play.running()) {
            const int r = jack_connect(client, from.c_str(), to.c_str());
            if (r == 0 || r == EEXIST) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static std::vector<std::string> ports_of_client(jack_client_t* client, const std::string& name) {
        std::vector<std::string> names;
        const std::string pattern = "^" + name + ":";
        if (const char** ports = jack_get_ports(client, pattern.c_str(), nullptr, 0)) {
            for (const char** p = ports; *p; ++p) names.emplace_back(*p);
            jack_free(ports);
        }
        return names;
    }

    static std::vector<std::string> connections_of(jack_client_t* client, const std::string& port) {
        std::vector<std::string> names;
        if (const char** ports = jack_port_get_all_connections(client, jack_port_by_name(client, port.c_str()))) {
            for (const char** p = ports; *p; ++p) names.emplace_back(*p);
            jack_free(ports);
        }
        return names;
    }

    std::string folder_;
    std::unique_ptr<JackTestServer> server_;
};

// The first sample of a note's sound: the first one above a level far below
// anything audible, after `from`.
std::int64_t first_sound(const std::vector<float>& x, std::int64_t from) {
    for (auto i = static_cast<std::size_t>(from); i < x.size(); ++i)
        if (std::fabs(x[i]) > 1e-6f) return static_cast<std::int64_t>(i);
    return -1;
}

double midi_note_hz(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

TEST_F(PlayLive, PlaysTheNotesItIsSentOnePeriodLaterAtTheirPitchAndStopsCleanlyOnCtrlC) {
    const std::string name = "tfplay_live";
    auto play = start_play({"--name", name});
    NoteRecordingClient test(*server_, "tftest_notes", 2, false);
    ASSERT_TRUE(connect_when_ready(test.get(), test.midi_port(), name + ":midi_in", *play)) << play->output();
    ASSERT_EQ(jack_connect(test.get(), (name + ":out_1").c_str(), test.input_port(0).c_str()), 0);
    ASSERT_EQ(jack_connect(test.get(), (name + ":out_2").c_str(), test.input_port(1).c_str()), 0);

    // Two notes, each starting and ending inside a period (256 frames), the
    // second well after the first has died away.
    struct Note {
        int key;
        std::int64_t on, off;
    };
    const Note notes[] = {{69, 1000, 13000}, {76, 20077, 32000}};
    std::vector<ScheduledMidi> events;
    for (const Note& n : notes) {
        events.push_back({n.on, {0x90, std::uint8_t(n.key), 100}});
        events.push_back({n.off, {0x80, std::uint8_t(n.key), 0}});
    }
    test.start(events, 40000);
    ASSERT_TRUE(test.wait_until_recorded(std::chrono::seconds(30)));
    SCOPED_TRACE("periods the server skipped: " + std::to_string(test.skipped_periods()));
    const std::vector<float>& left = test.recording(0);
    EXPECT_EQ(left, test.recording(1));  // one filter feeds both outputs

    // The tool hears a period's MIDI in the cycle after the test wrote it
    // (the two clients feed each other, so one of the two connections
    // carries the previous cycle's data): a note sounds exactly one period
    // after the frame it was sent at. The synthesizer's attack starts from
    // silence, so its first sample above -120 dB may come a few samples
    // later; 8 samples allow that and still catch a note placed at the wrong
    // frame of its period or a period late.
    constexpr std::int64_t kPeriod = JackTestServer::kPeriod;
    constexpr std::int64_t kOnsetTolerance = 8;
    std::int64_t searched_from = 0;
    for (const Note& n : notes) {
        SCOPED_TRACE(n.key);
        const std::int64_t expected = n.on + kPeriod;
        const std::int64_t onset = first_sound(left, searched_from);
        EXPECT_GE(onset, expected);
        EXPECT_LE(onset, expected + kOnsetTolerance);
        const std::span<const float> sounding(left.data() + expected + 1200, 8192);
        EXPECT_NEAR(peak_frequency(sounding, JackTestServer::kSampleRate, 100.0), midi_note_hz(n.key), midi_note_hz(n.key) * 0.01);
        EXPECT_GT(rms(sounding), 0.01);
        // Nothing sounds once the note has been released.
        searched_from = n.off + kPeriod + JackTestServer::kSampleRate / 10;
        EXPECT_LT(peak(std::span<const float>(left.data() + searched_from, 2000)), 1e-6);
    }

    // Ctrl-C: the tool stops cleanly and leaves nothing behind on the server.
    play->signal(SIGINT);
    const std::optional<int> exit_code = play->wait_for_exit(std::chrono::seconds(20));
    ASSERT_TRUE(exit_code.has_value()) << play->output();
    EXPECT_EQ(*exit_code, 0) << play->output();
    EXPECT_TRUE(ports_of_client(test.get(), name).empty());
    EXPECT_TRUE(connections_of(test.get(), test.midi_port()).empty());
    EXPECT_TRUE(server_->running());
    EXPECT_EQ(ports_of_client(test.get(), "system").size(), 4u);  // the dummy driver's two in, two out
    EXPECT_NE(play->output().find("playing '"), std::string::npos) << play->output();
}

// The client's name as the tool reports it, once it is playing.
std::string reported_client_name(SpawnedProcess& play) {
    const std::string marker = "as the JACK client '";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until && play.running()) {
        const std::string output = play.output();
        if (const auto at = output.find(marker); at != std::string::npos) {
            const auto from = at + marker.size();
            const auto to = output.find('\'', from);
            if (to != std::string::npos) return output.substr(from, to - from);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

TEST_F(PlayLive, ConnectWiresPlaybackAndHardwareMidiAndAPeriodChangeKeepsItPlaying) {
    // The test's MIDI port is flagged physical, as a MIDI interface's is.
    NoteRecordingClient test(*server_, "tftest_keys", 2, true);
    auto play = start_play({"--connect"});
    // Without --name the client is named after the plug-in.
    const std::string name = reported_client_name(*play);
    ASSERT_EQ(name, "Classic Synth - Tessaform") << play->output();
    auto wired = [&] {
        return connections_of(test.get(), name + ":out_1") == std::vector<std::string>{"system:playback_1"} &&
               connections_of(test.get(), name + ":out_2") == std::vector<std::string>{"system:playback_2"} &&
               connections_of(test.get(), test.midi_port()) == std::vector<std::string>{name + ":midi_in"};
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!wired() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(wired()) << play->output();

    // A new period size: the plug-in restarts with it and plays on.
    constexpr std::int64_t kNewPeriod = 128;
    ASSERT_EQ(jack_set_buffer_size(test.get(), kNewPeriod), 0);
    for (int i = 0; i < 500 && jack_get_buffer_size(test.get()) != kNewPeriod; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(jack_get_buffer_size(test.get()), static_cast<jack_nframes_t>(kNewPeriod));
    ASSERT_EQ(jack_connect(test.get(), (name + ":out_1").c_str(), test.input_port(0).c_str()), 0);
    ASSERT_EQ(jack_connect(test.get(), (name + ":out_2").c_str(), test.input_port(1).c_str()), 0);
    const int key = 64;
    test.start({{3000, {0x90, std::uint8_t(key), 90}}, {15000, {0x80, std::uint8_t(key), 0}}}, 16000);
    ASSERT_TRUE(test.wait_until_recorded(std::chrono::seconds(30)));
    const std::vector<float>& left = test.recording(0);
    const std::int64_t onset = first_sound(left, 0);
    EXPECT_GE(onset, 3000 + kNewPeriod);
    EXPECT_LE(onset, 3000 + kNewPeriod + 8);  // as in the test above
    EXPECT_NEAR(peak_frequency(std::span<const float>(left.data() + 4500, 8192), JackTestServer::kSampleRate, 100.0),
                midi_note_hz(key), midi_note_hz(key) * 0.01);

    play->signal(SIGTERM);
    const std::optional<int> exit_code = play->wait_for_exit(std::chrono::seconds(20));
    ASSERT_TRUE(exit_code.has_value()) << play->output();
    EXPECT_EQ(*exit_code, 0) << play->output();
    EXPECT_TRUE(connections_of(test.get(), "system:playback_1").empty());
    EXPECT_TRUE(ports_of_client(test.get(), name).empty());
}

// A pseudo-terminal for the tool's standard input: the test types on its
// master side.
struct PlayTestTerminal {
    int master = -1;
    std::string device;
    PlayTestTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) device = ptsname(master);
    }
    ~PlayTestTerminal() {
        if (master >= 0) close(master);
    }
    void type(char c) const { EXPECT_EQ(write(master, &c, 1), 1); }
    // The line discipline of the terminal, as the tool left it.
    tcflag_t local_modes() const {
        termios mode{};
        const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
        if (fd >= 0) {
            tcgetattr(fd, &mode);
            close(fd);
        }
        return mode.c_lflag;
    }
};

// Waits until the tool's output holds `text` `times` times.
bool wait_for_output(SpawnedProcess& play, const std::string& text, int times = 1) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        const std::string output = play.output();
        int found = 0;
        for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++found;
        if (found >= times) return true;
        if (!play.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The value in the last "parameter N: ... (V)" line the tool printed.
double last_printed_value(const std::string& output) {
    const auto at = output.rfind('(');
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + 1);
}

TEST_F(PlayLive, KeysOnTheTerminalPickAndMoveParametersAndQuitRestoresTheTerminal) {
    const PlayTestTerminal terminal;
    ASSERT_FALSE(terminal.device.empty());
    ASSERT_TRUE(terminal.local_modes() & ICANON);
    SpawnedProcess play({TF_TOOL_PATH, "play", "--no-editor", "--name", "tfplay_keys", kPlaySynthPatch},
                        {server_->environment()}, folder_ + "/" + server_->name() + "_keys.log", terminal.device);
    // On a terminal the tool lists its keys first, in single-key mode.
    ASSERT_TRUE(wait_for_output(play, "6 parameter(s)")) << play.output();
    EXPECT_FALSE(terminal.local_modes() & (ICANON | ECHO));

    terminal.type('1');
    ASSERT_TRUE(wait_for_output(play, "parameter 1: ")) << play.output();
    const double before = last_printed_value(play.output());
    terminal.type('}');
    ASSERT_TRUE(wait_for_output(play, "parameter 1: ", 2)) << play.output();
    EXPECT_NEAR(last_printed_value(play.output()), before + 0.1, 0.011);
    terminal.type(']');
    ASSERT_TRUE(wait_for_output(play, "parameter 1: ", 3)) << play.output();
    EXPECT_NEAR(last_printed_value(play.output()), before + 0.11, 0.011);
    terminal.type('7');  // the synthesizer has six
    EXPECT_TRUE(wait_for_output(play, "no parameter 7")) << play.output();
    terminal.type('+');  // one program: it stays
    EXPECT_TRUE(wait_for_output(play, "program 0: ")) << play.output();

    terminal.type('q');
    const std::optional<int> exit_code = play.wait_for_exit(std::chrono::seconds(20));
    ASSERT_TRUE(exit_code.has_value()) << play.output();
    EXPECT_EQ(*exit_code, 0) << play.output();
    EXPECT_EQ(terminal.local_modes() & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
}

// The top-level window of this name on the display, 0 when there is none.
Window play_window_named(Display* display, const std::string& name) {
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            if (name == title) found = children[i];
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

TEST_F(PlayLive, ShowsTheEditorInAWindowAndClosingItStopsTheTool) {
    if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer& screen = XvfbServer::shared();
    Display* display = XOpenDisplay(screen.display_name().c_str());
    ASSERT_NE(display, nullptr);
    SpawnedProcess play({TF_TOOL_PATH, "play", kPlaySynthPatch}, {server_->environment(), "DISPLAY=" + screen.display_name()},
                        folder_ + "/" + server_->name() + "_editor.log");
    const std::string title = "Classic Synth - Tessaform";
    // The window has the editor's size (the patch's panel, 490 by 144) and
    // the editor's own window inside it, shown.
    auto shown = [&] {
        const Window w = play_window_named(display, title);
        if (!w) return false;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XWindowAttributes outer{}, inner{};
        const bool ok = XGetWindowAttributes(display, w, &outer) && XQueryTree(display, w, &root, &parent, &children, &count) &&
                        count == 1 && XGetWindowAttributes(display, children[0], &inner);
        if (children) XFree(children);
        return ok && outer.width == 490 && outer.height == 144 && outer.map_state == IsViewable &&
               inner.width == 490 && inner.height == 144 && inner.map_state == IsViewable;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!shown() && play.running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(shown()) << play.output();

    // The window manager's close button sends WM_DELETE_WINDOW.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = play_window_named(display, title);
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, close.xclient.window, False, NoEventMask, &close);
    XFlush(display);
    const std::optional<int> exit_code = play.wait_for_exit(std::chrono::seconds(20));
    ASSERT_TRUE(exit_code.has_value()) << play.output();
    EXPECT_EQ(*exit_code, 0) << play.output();
    XSync(display, False);
    EXPECT_EQ(play_window_named(display, title), 0u);
    XCloseDisplay(display);
}

#else

TEST(PlayCommand, SaysThatThisBuildHasNoJackSupport) {
    const ToolResult r = run_tool("play --no-editor " + shell_quote(kPlaySynthPatch));
    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_NE(r.output.find("no JACK support"), std::string::npos) << r.output;
}

#endif

}  // namespace tf::test::play_live
