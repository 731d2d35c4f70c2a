// tessaform play PLUGIN.so|PATCH: plays a plug-in live as a JACK client.

#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/vst_host.h"
#include "tools/play/editor_window.h"
#include "tools/play/jack_plugin_client.h"
#include "tools/play/key_commands.h"
#include "tools/play/play_options.h"
#include "tools/play/raw_terminal.h"
#include "tools/play/stop_signals.h"
#include "tools/plugin_runtime.h"

namespace tf {

namespace {

// How often the main thread looks at the stop flag and idles the editor
// when neither a key nor the display wakes it.
constexpr int kIdleMilliseconds = 20;

std::string plugin_display_name(VstHost& plugin, const std::string& path) {
    std::string name = plugin.effect_name();
    if (name.empty()) name = plugin.product_string();
    if (name.empty()) name = std::filesystem::path(path).stem().string();
    return name;
}

// Waits for a key, the display or the idle period, whichever comes first.
// False when the terminal has gone (its window was closed).
bool wait_for_input(const RawTerminal& terminal, const EditorWindow* editor) {
    pollfd fds[2]{};
    nfds_t count = 0;
    if (terminal.active()) fds[count++] = {terminal.fd(), POLLIN, 0};
    if (editor) fds[count++] = {editor->connection_fd(), POLLIN, 0};
    if (poll(fds, count, kIdleMilliseconds) <= 0) return true;  // a signal ends it early (EINTR)
    return !(terminal.active() && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)));
}

}  // namespace

int run_play(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        print_play_usage(stdout);
        return 0;
    }
    PlayOptions options;
    try {
        options = parse_play_options(argc, argv);
    } catch (const PlayUsageError& e) {
        std::fprintf(stderr, "tessaform play: %s\n\n", e.what());
        print_play_usage(stderr);
        return 2;
    }
    // Caught before anything starts: a Ctrl-C while the patch loads stops cleanly too.
    catch_stop_signals();

    std::unique_ptr<TemporaryBundle> bundle;
    std::unique_ptr<VstHost> plugin = open_plugin_or_patch(options.plugin, bundle);
    const std::string name = plugin_display_name(*plugin, options.plugin);
    int status = 0;
    {
        JackPluginClient client(*plugin, options.client_name.empty() ? name : options.client_name);
        client.activate();
        std::printf("playing '%s' as the JACK client '%s' (%g Hz, %d frames a period; %d output(s), %d input(s), "
                    "MIDI in midi_in)\n",
                    name.c_str(), client.name().c_str(), client.sample_rate(), client.buffer_size(),
                    plugin->num_outputs(), plugin->num_inputs());
        if (options.connect)
            for (const std::string& failure : client.connect_to_system())
                std::fprintf(stderr, "tessaform play: warning: %s\n", failure.c_str());

        std::unique_ptr<EditorWindow> editor;
        if (options.editor) {
            std::string why_not;
            editor = EditorWindow::open(*plugin, name, why_not);
            if (!editor && std::getenv("DISPLAY")) std::printf("no editor window: %s\n", why_not.c_str());
        }

        RawTerminal terminal(STDIN_FILENO);
        KeyCommands keys(*plugin, stdout);
        if (terminal.active()) keys.print_help();
        std::printf("Ctrl-C stops.\n");
        std::fflush(stdout);

        int program = plugin->program();
        std::uint64_t dropped = 0;
        bool quit = false;
        while (!quit && !stop_requested() && !client.server_gone()) {
            if (!wait_for_input(terminal, editor.get())) quit = true;
            bool typed = false;
            while (terminal.active() && !quit) {
                const std::optional<char> key = terminal.read_key();
                if (!key) break;
                quit = !keys.key(*key);
                typed = true;
            }
            if (typed) program = plugin->program();  // the keys printed their own changes
            if (editor && !editor->idle()) quit = true;  // the window was closed
            plugin->idle();
            // A program chosen in the editor shows here too.
            if (const int now = plugin->program(); now != program) {
                if (!quit) std::printf("program %d: %s\n", now, plugin->current_program_name().c_str());
                program = now;
                std::fflush(stdout);
            }
            if (const std::uint64_t now = client.dropped_events(); now != dropped) {
                std::fprintf(stderr, "tessaform play: warning: %llu MIDI event(s) dropped: more than %zu in a period\n",
                             static_cast<unsigned long long>(now - dropped), JackPluginClient::kMidiEventsPerPeriod);
                dropped = now;
            }
        }
        if (client.server_gone()) {
            std::fprintf(stderr, "tessaform play: the JACK server stopped\n");
            status = 1;
        }
        editor.reset();
        client.deactivate();
    }
    if (plugin->dropped_events() > 0)
        std::fprintf(stderr, "tessaform play: warning: %lld MIDI events were dropped\n",
                     static_cast<long long>(plugin->dropped_events()));
    plugin.reset();
    return status;
}

}  // namespace tf
