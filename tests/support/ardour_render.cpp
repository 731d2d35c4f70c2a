/*
 * Renders audio through a plug-in inside an installed Ardour, driven by its luasession program. It
 * locates the installation from where luasession lives, writes a Lua DSP source (steady tones or
 * timed MIDI notes) into a private data folder, runs Ardour's VST scanner on the plug-in once,
 * then runs a session script that builds a route with the source ahead of the plug-in and exports
 * a WAV. Every program runs through a generated shell script that points Ardour's home, cache,
 * config and search paths into the work folder. render_in_ardour gathers each run's output in the
 * log and retries only runs that died of a signal.
 */
#include "tests/support/ardour_render.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/host_process.h"
#include "tests/support/tool_runner.h"

namespace tf::test {
namespace {

namespace fs = std::filesystem;

// A run that takes longer than this hangs: a render takes seconds.
constexpr int kRunTimeoutSeconds = 120;

// Ardour's bundled "WAV @ session-rate" export preset: 16-bit, nothing
// normalised, the file named after the export's name.
constexpr const char* kWavPresetId = "75969a1c-3133-4694-864b-a1fa50e43348";

// These names appear both in the DSP script headers and in session_script, which looks the source
// up by name; the marker is printed by the session script only after a finished export, and
// render_in_ardour looks for it in the output.
constexpr const char* kToneSourceName = "Tessaform Test Tones";
constexpr const char* kNoteSourceName = "Tessaform Test Notes";
constexpr const char* kDoneMarker = "tessaform render done";

// Where one Ardour installation keeps its parts.
struct ArdourInstall {
    fs::path lib;  // programs, libraries, backends
    fs::path data;  // scripts, export presets
    fs::path config;  // system configuration
};

// Takes the folder holding luasession as lib, walks up to the path component named lib and uses
// its parent as the prefix: /usr/local/lib/ardour8/luasession gives data /usr/local/share/ardour8
// and config /usr/local/etc/ardour8, while a /usr prefix puts config in /etc/ardour8.
std::optional<ArdourInstall> find_install() {
    const auto lua_session = find_ardour_program("luasession");
    if (!lua_session) return std::nullopt;
    ArdourInstall install;
    install.lib = lua_session->parent_path();
    const std::string name = install.lib.filename().string();  // "ardour7"
    fs::path prefix = install.lib.parent_path();
    while (!prefix.empty() && prefix.filename() != "lib" && prefix != prefix.root_path()) prefix = prefix.parent_path();
    prefix = prefix.parent_path();  // "/usr" or "/usr/local"
    install.data = prefix / "share" / name;
    install.config = (prefix == "/usr" ? fs::path("/etc") : prefix / "etc") / name;
    return install;
}

// A Lua string literal holding `text` exactly.
std::string lua_string(const std::string& text) {
    // Backslash and double quote get a backslash; control bytes and bytes from 0x7f up become
    // Lua's decimal escape padded to three digits, so a newline is \010 and a following digit
    // cannot be read into the escape.
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03u", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string lua_number(double value) {
    std::ostringstream out;
    // 17 significant digits let any double print back to the same value, so 0.1 is written
    // 0.10000000000000001 and 440 stays 440.
    out.precision(17);
    out << value;
    return out.str();
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The ardour table every Lua DSP script starts with; its name is what new_luaproc in the session
// script finds the source by.
std::string dsp_header(const char* name, const char* description) {
    return std::string("ardour {\n  [\"type\"] = \"dsp\",\n  name = ") + lua_string(name) +
           ",\n  category = \"Utility\",\n  license = \"MIT\",\n  author = \"Tessaform tests\",\n"
           "  description = " + lua_string(description) + "\n}\n";
}

// The same sum of sines on every channel, from the first processed sample on.
std::string tone_source(const ArdourRenderRequest& request) {
    std::string tones;
    // Each frequency is followed by a comma, which Lua accepts after the last table field too. The
    // script's done counter carries the sample position across dsp_run calls so each sine keeps
    // its phase, and rate holds 48000 only until dsp_init gives the session's.
    for (double hz : request.tone_hz) tones += lua_number(hz) + ", ";
    return dsp_header(kToneSourceName, "Steady sines on every channel") +
           "local tones = { " + tones + "}\n"
           "local amplitude = " + lua_number(request.tone_amplitude) + "\n" +
           R"lua(local rate = 48000
local done = 0
function dsp_ioconfig () return { { audio_in = -1, audio_out = -1 } } end
function dsp_init (r) rate = r end
function dsp_run (ins, outs, n_samples)
  for c = 1, #outs do
    local o = outs[c]:array ()
    for s = 1, n_samples do
      local t = (done + s - 1) / rate
      local v = 0
      for _, hz in ipairs (tones) do v = v + math.sin (2 * math.pi * hz * t) end
      o[s] = amplitude * v
    end
  end
  done = done + n_samples
end
)lua";
}

// Note-ons and note-offs at fixed samples of the timeline while the
// transport rolls (an export rolls it from the start of its range).
std::string note_source(const ArdourRenderRequest& request) {
    std::string events;  // { sample, status, key, velocity }
    for (const TimedNote& n : request.notes) {
        // Seconds become timeline samples at the request's rate, rounded: a note on at 0.5 s at
        // 48000 Hz is sample 24000.
        const auto at = [&](double seconds) { return std::to_string(std::llround(seconds * request.sample_rate)); };
        events += "  { " + at(n.on_seconds) + ", 0x90, " + std::to_string(n.key) + ", " +
                  std::to_string(n.velocity) + " },\n";
        events += "  { " + at(n.off_seconds) + ", 0x80, " + std::to_string(n.key) + ", 0 },\n";
    }
    // The Lua side sorts events by sample and, in each block, emits those whose sample lies in
    // [from, from + n_samples) at a 1-based offset; nothing is sent while the transport is
    // stopped.
    return dsp_header(kNoteSourceName, "Fixed notes at fixed times of the timeline") +
           "local events = {\n" + events + "}\n" +
           R"lua(table.sort (events, function (a, b) return a[1] < b[1] end)
function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end
function dsp_run (_, _, n_samples)
  if not Session:transport_rolling () then return end
  local from = Session:transport_sample ()
  local count = 0
  for _, e in ipairs (events) do
    if e[1] >= from and e[1] < from + n_samples then
      count = count + 1
      midiout[count] = { time = e[1] - from + 1, data = { e[2], e[3], e[4] } }
    end
  end
end
)lua";
}

std::string session_script(const ArdourRenderRequest& request, const fs::path& session, const fs::path& export_dir) {
    // The export covers samples 0 to seconds × rate, rounded, so 2.5 s at 48000 Hz is 120000.
    const auto frames = std::llround(request.seconds * request.sample_rate);
    // Every value reaches Lua as a literal. The script uses a MIDI track with two audio outputs
    // for an instrument and a two-in, two-out bus for an effect, adds the source at position 0 and
    // the plug-in at 1 so the source feeds it, and each check stops the run with an error naming
    // the failed step, so the done marker is printed only after a successful export.
    return "local session_folder = " + lua_string(session.string()) + "\n" +
           "local export_folder = " + lua_string(export_dir.string()) + "\n" +
           "local plugin_name = " + lua_string(request.plugin_name) + "\n" +
           "local source_name = " + lua_string(request.instrument ? kNoteSourceName : kToneSourceName) + "\n" +
           "local instrument = " + (request.instrument ? "true" : "false") + "\n" +
           "local rate = " + std::to_string(request.sample_rate) + "\n" +
           "local frames = " + std::to_string(frames) + "\n" +
           "local preset = " + lua_string(kWavPresetId) + "\n" +
           "local done_marker = " + lua_string(kDoneMarker) + "\n" +
           R"lua(local function check (ok, what)
  if not ok then error ("render failed: " .. what, 0) end
end
-- Ardour hides its silent backend from users; a script may still choose it.
check (AudioEngine:set_backend ("None (Dummy)", "", ""), "no silent audio backend")
check (create_session (session_folder, "render", rate), "cannot create the session")
local route
if instrument then
  local tracks = Session:new_midi_track (
    ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
    true, ARDOUR.PluginInfo (), nil, nil, 1, "Instrument", ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, false, false)
  check (tracks:size () == 1, "no MIDI track")
  route = tracks:front ()
else
  local buses = Session:new_audio_route (2, 2, nil, 1, "Effect", ARDOUR.PresentationInfo.Flag.AudioBus,
    ARDOUR.PresentationInfo.max_order)
  check (buses:size () == 1, "no audio bus")
  route = buses:front ()
end
local source = ARDOUR.LuaAPI.new_luaproc (Session, source_name)
check (not source:isnil (), "no Lua processor " .. source_name)
check (route:add_processor_by_index (source, 0, nil, true) == 0, "cannot add the source")
local plugin = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, ARDOUR.PluginType.LXVST, "")
check (not plugin:isnil (), "Ardour does not list the plug-in " .. plugin_name)
check (route:add_processor_by_index (plugin, 1, nil, true) == 0, "cannot add the plug-in")
local export = Session:simple_export ()
export:set_name ("render")
export:set_folder (export_folder)
export:set_range (0, frames)
check (export:set_preset (preset), "no WAV export preset")
check (export:check_outputs (), "nothing to export")
check (export:run_export (), "the export failed")
print (done_marker)
close_session ()
)lua";
}

// A shell script that runs one Ardour program in the private environment,
// as Debian's wrapper scripts set it up, with our Lua scripts first on the
// data path.
std::string launcher(const ArdourInstall& install, const fs::path& work, const fs::path& plugin_folder,
                     const std::string& command) {
    // Core dumps are switched off and HOME with its XDG folders moves under the work folder, so
    // runs write none of the user's own settings; the work lua folder comes first in
    // ARDOUR_DATA_PATH so the written source script is found, and exec leaves the shell's exit
    // code to the Ardour program itself.
    const fs::path home = work / "home";
    return "ulimit -c 0\n"
           "export HOME=" + shell_quote(home.string()) + "\n" +
           "export XDG_CONFIG_HOME=" + shell_quote((home / "config").string()) + "\n" +
           "export XDG_CACHE_HOME=" + shell_quote((home / "cache").string()) + "\n" +
           "export XDG_DATA_HOME=" + shell_quote((home / "data").string()) + "\n" +
           "export LXVST_PATH=" + shell_quote(plugin_folder.string()) + "\n" +
           "export LD_LIBRARY_PATH=" + shell_quote(install.lib.string()) + "\n" +
           "export ARDOUR_DATA_PATH=" + shell_quote((work / "lua").string() + ":" + install.data.string()) + "\n" +
           "export ARDOUR_CONFIG_PATH=" + shell_quote(install.config.string()) + "\n" +
           "export ARDOUR_DLL_PATH=" + shell_quote(install.lib.string()) + "\n" +
           "export VAMP_PATH=" + shell_quote((install.lib / "vamp").string()) + "\n" +
           "exec " + command + "\n";
}

CommandResult run_script(const fs::path& script, const std::string& text) {
    // Writes the script, then runs it with sh under the two-minute limit; the result carries the
    // exit code and output.
    write_text(script, text);
    return run_shell("sh " + shell_quote(script.string()), kRunTimeoutSeconds);
}

}  // namespace

std::optional<std::string> find_ardour_lua_session() {
    const auto install = find_install();
    if (!install) return std::nullopt;
    return (install->lib / "luasession").string();
}

ArdourRenderResult render_in_ardour(const ArdourRenderRequest& request, const std::string& work_folder) {
    ArdourRenderResult result;
    const auto install = find_install();
    if (!install) {
        // No install: nothing runs and only this log line is returned.
        result.log = "Ardour's luasession not found under /usr/lib/ardour*/";
        return result;
    }
    const fs::path work = work_folder;
    const fs::path plugin = request.plugin;
    std::error_code ec;
    // Failures here are swallowed into ec; a missing folder shows up later as a failed run.
    fs::create_directories(work / "lua" / "scripts", ec);
    fs::create_directories(work / "home", ec);
    // The source goes into scripts under the work lua folder, which the launcher puts first on
    // Ardour's data path.
    write_text(work / "lua" / "scripts" / "tessaform_test_source.lua",
               request.instrument ? note_source(request) : tone_source(request));

    // Ardour ignores a cache entry older than its library, and the cache
    // file's time is cut to whole seconds: a library made in the second of
    // its scan would look newer than the entry.
    fs::last_write_time(plugin, fs::file_time_type::clock::now() - std::chrono::minutes(1), ec);
    const CommandResult scan = run_script(
        work / "scan.sh", launcher(*install, work, plugin.parent_path(),
                                   shell_quote((install->lib / "ardour-vst-scanner").string()) + " -f " +
                                       shell_quote(plugin.string())));
    // The scan's exit code is only logged; a failed scan shows up when the session script cannot
    // find the plug-in.
    result.log += "scan: exit code " + std::to_string(scan.exit_code) + "\n" + scan.output;

    for (int run = 1; run <= request.tries; ++run) {
        const std::string n = std::to_string(run);
        // Each try gets its own session and export folders and script files, numbered from 1, so a
        // crashed run's leftovers do not meet the next one.
        const fs::path session = work / ("session-" + n);
        const fs::path export_dir = work / ("export-" + n);
        fs::create_directories(export_dir, ec);
        write_text(work / ("render-" + n + ".lua"), session_script(request, session, export_dir));
        const CommandResult r =
            run_script(work / ("render-" + n + ".sh"),
                       launcher(*install, work, plugin.parent_path(),
                                shell_quote((install->lib / "luasession").string()) + " " +
                                    shell_quote((work / ("render-" + n + ".lua")).string())));
        ++result.runs;
        result.log += "run " + n + ": exit code " + std::to_string(r.exit_code) + "\n" + r.output;
        const fs::path wav = export_dir / "render.wav";
        // Success needs all three: exit code 0, the done marker in the output, and the exported
        // file; an unreadable export is logged and returned without another try.
        if (r.exit_code == 0 && r.output.find(kDoneMarker) != std::string::npos && fs::exists(wav)) {
            try {
                result.audio = load_wav_file(wav.string());
            } catch (const WavFileError& e) {
                result.log += std::string("cannot read the export: ") + e.what() + "\n";
            }
            return result;
        }
        // Only a run that died of a signal is worth another try; a script
        // error or a hang would only repeat itself.
        const bool crashed = r.exit_code > 128 && r.exit_code != 124;
        // Anything else ends the tries, returning the log without audio.
        if (!crashed) break;
    }
    return result;
}

}  // namespace tf::test
