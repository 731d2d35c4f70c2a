// tessaform render PLUGIN.so ...: renders a VST 2 plug-in's outputs to a float WAV.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/fx_file.h"
#include "host/vst_host.h"
#include "host/vst_render.h"
#include "host/wav_stream_writer.h"
#include "modules/midi_file.h"
#include "modules/wav_file.h"
#include "tools/file_bytes.h"
#include "tools/plugin_runtime.h"
#include "tools/render_progress.h"
#include "tools/wave_plot_options.h"

namespace tf {

namespace {

// Used when neither --seconds, --midi nor --in fixes the length.
constexpr double kDefaultSeconds = 5.0;
// Seconds added after the MIDI or input content when the length is derived from that content.
constexpr double kDefaultTail = 2.0;
// One day, 86400 s. It bounds --seconds, --tail, timed --set values and the derived render length.
constexpr double kMaxSeconds = 24.0 * 3600.0;

// The two %.0f fields in the text are filled from kDefaultSeconds and kDefaultTail, so the help
// follows those constants.
void print_usage(FILE* out) {
    std::fprintf(out,
                 "usage: tessaform render PLUGIN.so|PATCH.dat|PATCH.txt [--midi IN.mid] [--in IN.wav] -o OUT.wav\n"
                 "                        [--rate R] [--block N] [--seconds S] [--tail S]\n"
                 "                        [--split random|mixed[:SEED]] [--program N] [--set INDEX=VALUE[@SECONDS]]...\n"
                 "                        [--fxb IN.fxb] [--fxp IN.fxp] [--save-fxb OUT.fxb]\n"
                 "                        [--tempo BPM] [--start-ppq PPQ] [--midi-out OUT.mid] [--quiet]\n"
                 "                        [--plot OUT.png]\n"
                 "Renders the plug-in's outputs to a 32-bit float WAV, written as the render\n"
                 "goes. A patch is bundled with the plug-in runtime first (see 'tessaform\n"
                 "bundle'). Before the render the program is chosen, then the bank and program\n"
                 "files are loaded (a program file into the chosen program), then the untimed\n"
                 "--set values. When the patch's sound engine does not start (a feedback path,\n"
                 "...) or the file cannot be written, the render exits with 1 and leaves no WAV.\n"
                 "  --midi IN.mid   play the file's MIDI into the plug-in at exact sample offsets\n"
                 "  --in IN.wav     feed the plug-in's audio inputs from the file\n"
                 "  -o OUT.wav      output file (required)\n"
                 "  --rate R        sample rate (default: that of --in, else 44100)\n"
                 "  --block N       block size declared to the plug-in (default 512)\n"
                 "  --seconds S     length of the render (default: the MIDI or input length plus\n"
                 "                  the tail, else %.0f s)\n"
                 "  --tail S        seconds rendered after the MIDI or input ends (default %.0f)\n"
                 "  --split random[:SEED]  cut each process call to a random size from 0 to N\n"
                 "  --split mixed[:SEED]   the same, with calls of 0 and 1 frame and calls up to\n"
                 "                  3 N long mixed in\n"
                 "  --program N     switch to program N (from 0) before rendering\n"
                 "  --set INDEX=VALUE[@SECONDS]  set host parameter INDEX to VALUE (0 to 1); with\n"
                 "                  @SECONDS from the rendering thread at that exact time, as\n"
                 "                  automation would, else before the render (repeatable)\n"
                 "  --fxb IN.fxb    load a bank file (a chunk bank, 'FBCh') before rendering\n"
                 "  --fxp IN.fxp    load a program file (a chunk program, 'FPCh') before rendering\n"
                 "  --save-fxb OUT.fxb  save the plug-in's bank (its chunk) after rendering\n"
                 "  --tempo BPM     the tempo the host reports (default 120); its transport plays\n"
                 "  --start-ppq PPQ the song position, in quarter notes, at the render's first\n"
                 "                  sample (default 0; 8 is bar 3 in 4/4); it moves on with the\n"
                 "                  samples at the tempo\n"
                 "  --midi-out OUT.mid  write the MIDI the plug-in sent to the host during the\n"
                 "                  render to a format 0 file (channel messages; 960 ticks a\n"
                 "                  quarter note at the render's tempo, times to the nearest tick)\n"
                 "  --quiet, -q     no progress bar (one is drawn on a terminal once a render\n"
                 "                  has run for 2 s)\n"
                 "  --plot OUT.png  draw the written WAV file as 'tessaform plot' does (1200x700)\n",
                 kDefaultSeconds, kDefaultTail);
}

// The MIDI a plug-in sent, as a format 0 file at the render's tempo.
std::vector<std::uint8_t> midi_file_of(const std::vector<VstHost::ReceivedMidi>& sent, double rate, double tempo) {
    // Ticks per quarter note, written into the file header.
    constexpr std::uint16_t division = 960;
    MidiFileWriter writer(division);
    // One tempo event at tick 0, in microseconds per quarter note: 120 BPM gives 60e6 / 120 =
    // 500000.
    writer.add_tempo(0, static_cast<std::uint32_t>(std::lround(60e6 / tempo)));
    // At 120 BPM and 44100 Hz this is 2 * 960 / 44100 ≈ 0.0435 ticks a sample, so sample 44100
    // (one second) lands on tick 1920.
    const double ticks_per_sample = tempo / 60.0 * division / rate;
    std::uint64_t last = 0;
    for (const VstHost::ReceivedMidi& m : sent) {
        // Negative sample positions are clamped to tick 0, and each time is rounded to the nearest
        // tick. Messages are written in the order they were received.
        last = static_cast<std::uint64_t>(std::llround(static_cast<double>(std::max<int64_t>(m.sample, 0)) * ticks_per_sample));
        writer.add_message(last, m.bytes[0], m.bytes[1], m.bytes[2]);
    }
    // The file ends at the tick of the last message written, or at 0 when none was sent.
    writer.set_end_tick(last);
    return writer.bytes();
}

// Marks command-line mistakes, which run_render answers with the usage text and status 2, apart
// from other runtime errors.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Accepts a finite number only when strtod consumes the whole text. errno is cleared first because
// strtod only sets it, for example to ERANGE for "1e999". Empty text fails because end stays at
// text.
double parse_number(const char* option, const char* text) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (errno || end == text || *end != 0 || !std::isfinite(v))
        throw UsageError(std::string(option) + " expects a number, not '" + text + "'");
    return v;
}

// Same rule as parse_number, for base-10 integers; values beyond the range of long set errno and
// are rejected.
long parse_integer(const char* option, const char* text) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end != 0)
        throw UsageError(std::string(option) + " expects a whole number, not '" + text + "'");
    return v;
}

struct ParameterSetting {
    std::string text;  // as given, for messages
    long index = 0;
    float value = 0.0f;
    // Empty for a value set before the render; otherwise the time at which the value is applied as
    // automation.
    std::optional<double> seconds;
};

// INDEX=VALUE[@SECONDS]
ParameterSetting parse_setting(const std::string& text) {
    ParameterSetting s;
    s.text = text;
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) throw UsageError("--set expects INDEX=VALUE[@SECONDS], not '" + text + "'");
    // The '@' is searched only from the '=' on, so an '@' in front of it stays in the index text
    // and fails the integer parse.
    const std::size_t at = text.find('@', eq);
    const std::string index = text.substr(0, eq);
    const std::string value = text.substr(eq + 1, at == std::string::npos ? std::string::npos : at - eq - 1);
    s.index = parse_integer("--set INDEX", index.c_str());
    if (s.index < 0) throw UsageError("--set " + text + ": the parameter index must not be negative");
    const double v = parse_number("--set VALUE", value.c_str());
    if (v < 0.0 || v > 1.0) throw UsageError("--set " + text + ": the value must lie between 0 and 1");
    s.value = static_cast<float>(v);
    if (at != std::string::npos) {
        // Everything after the '@' must be a number, so an empty time such as "3=0.5@" is a usage
        // error.
        s.seconds = parse_number("--set @SECONDS", text.c_str() + at + 1);
        if (*s.seconds < 0 || *s.seconds > kMaxSeconds)
            throw UsageError("--set " + text + ": the time must lie between 0 and 86400 seconds");
    }
    return s;
}

struct RenderArgs {
    std::string plugin;
    std::string midi;
    std::string in;
    std::string out;
    // Empty rate and seconds mean they are derived later in run_render from the input file, the
    // MIDI length and the tail.
    std::optional<double> rate;
    int block = 512;
    std::optional<double> seconds;
    double tail = kDefaultTail;
    bool split = false;
    bool mixed = false;  // calls of 0 and 1 frame and over-long calls as well
    // Seed of the split sizes; it stays 1 unless a seed follows the split mode.
    uint32_t seed = 1;
    // Empty means the plug-in's current program is kept.
    std::optional<long> program;
    std::vector<ParameterSetting> sets;
    std::string fxb;
    std::string fxp;
    std::string save_fxb;
    double tempo = 120.0;
    double start_ppq = 0.0;
    std::string midi_out;
    bool quiet = false;
    std::string plot;
};

RenderArgs parse_args(int argc, char** argv) {
    RenderArgs a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, throwing when the option is
        // last. A value starting with '-' is still taken as a value.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--midi") {
            a.midi = value();
        } else if (arg == "--midi-out") {
            a.midi_out = value();
        } else if (arg == "--in") {
            a.in = value();
        } else if (arg == "-o" || arg == "--out") {
            a.out = value();
        } else if (arg == "--rate") {
            a.rate = parse_number("--rate", value());
            if (*a.rate < 1000 || *a.rate > 768000) throw UsageError("--rate must lie between 1000 and 768000");
        } else if (arg == "--block") {
            const long b = parse_integer("--block", value());
            if (b < 1 || b > 65536) throw UsageError("--block must lie between 1 and 65536");
            a.block = static_cast<int>(b);
        } else if (arg == "--seconds") {
            a.seconds = parse_number("--seconds", value());
            if (*a.seconds < 0 || *a.seconds > kMaxSeconds) throw UsageError("--seconds must lie between 0 and 86400");
        } else if (arg == "--tail") {
            a.tail = parse_number("--tail", value());
            if (a.tail < 0 || a.tail > kMaxSeconds) throw UsageError("--tail must lie between 0 and 86400");
        } else if (arg == "--split") {
            const std::string v = value();
            // For "mixed:7" the mode is "mixed" and the seed is parsed from "7"; "random:" with
            // nothing after the colon fails the integer parse.
            const std::string mode = v.substr(0, v.find(':'));
            if (mode != "random" && mode != "mixed")
                throw UsageError("--split expects random or random:SEED, or mixed[:SEED], not '" + v + "'");
            a.split = true;
            a.mixed = mode == "mixed";
            if (v.size() > mode.size()) {
                const std::string what = "--split " + mode + ":SEED";
                const long s = parse_integer(what.c_str(), v.c_str() + mode.size() + 1);
                // Bounds the long to what fits in uint32_t before the cast.
                if (s < 0 || s > 0xFFFFFFFFL) throw UsageError("--split seed must lie between 0 and 4294967295");
                a.seed = static_cast<uint32_t>(s);
            }
        } else if (arg == "--program") {
            const long p = parse_integer("--program", value());
            if (p < 0) throw UsageError("--program must not be negative");
            a.program = p;
        } else if (arg == "--set") {
            a.sets.push_back(parse_setting(value()));
        } else if (arg == "--fxb") {
            a.fxb = value();
        } else if (arg == "--fxp") {
            a.fxp = value();
        } else if (arg == "--save-fxb") {
            a.save_fxb = value();
        } else if (arg == "--tempo") {
            a.tempo = parse_number("--tempo", value());
            if (a.tempo < 1 || a.tempo > 999) throw UsageError("--tempo must lie between 1 and 999");
        } else if (arg == "--quiet" || arg == "-q") {
            a.quiet = true;
        } else if (arg == "--start-ppq") {
            a.start_ppq = parse_number("--start-ppq", value());
            if (a.start_ppq < 0 || a.start_ppq > 1e7) throw UsageError("--start-ppq must lie between 0 and 10000000");
        } else if (arg == "--plot") {
            a.plot = value();
        } else if (!arg.empty() && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else if (a.plugin.empty()) {
            a.plugin = arg;
        } else {
            throw UsageError("more than one plug-in given ('" + a.plugin + "' and '" + arg + "')");
        }
    }
    // Checked after the loop, so options and the plug-in may come in any order.
    if (a.plugin.empty()) throw UsageError("no plug-in given");
    if (a.out.empty()) throw UsageError("no output file given (-o OUT.wav)");
    return a;
}

// An ID as four characters, dots for the unprintable ones.
std::string id_text(uint32_t id) {
    // Each byte outside printable ASCII (below 0x20, or 0x7F and up) becomes '.', which keeps the
    // message readable.
    std::string text = fx_id_text(id);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
    return text;
}

// Loads a bank or program file into the plug-in through effSetChunk.
void load_state_file(VstHost& plugin, const std::string& path, FxFileKind wanted) {
    const bool bank = wanted == FxFileKind::bank;
    FxFile file;
    // The inner handler prefixes parse errors with the path, while errors from reading pass on
    // with their own message. The runtime_error thrown by the inner handler is not an FxFileError,
    // so the outer handler lets it through.
    try {
        const std::vector<std::uint8_t> bytes = read_fx_file_bytes(path);
        try {
            file = parse_fx_file(bytes);
        } catch (const FxFileError& e) {
            throw std::runtime_error(path + ": " + e.what());
        }
    } catch (const FxFileError& e) {
        throw std::runtime_error(e.what());
    }
    // Plain files hold parameter values rather than a chunk, so they are refused before the kind
    // check, with their own message.
    if (file.kind == FxFileKind::plain_bank || file.kind == FxFileKind::plain_program)
        throw std::runtime_error(path + " holds plain parameter values ('" +
                                 std::string(file.kind == FxFileKind::plain_bank ? "FxBk" : "FxCk") +
                                 "'); only chunk files ('FBCh', 'FPCh') are loaded");
    if (file.kind != wanted)
        throw std::runtime_error(path + (bank ? " is a program file, not a bank (load it with --fxp)"
                                              : " is a bank file, not a program (load it with --fxb)"));
    const auto id = static_cast<uint32_t>(plugin.unique_id());
    // The file's plug-in ID must be compatible with the loaded plug-in's unique ID; when it is
    // not, both are shown as four characters.
    if (!fx_id_compatible(file.fx_id, id))
        throw std::runtime_error(path + " was saved by the plug-in '" + id_text(file.fx_id) + "', not by '" +
                                 id_text(id) + "'");
    // Nothing reaches the plug-in until every check above has passed. The second argument is true
    // for a program file and false for a bank.
    plugin.set_chunk(file.chunk, !bank);
}

// The render's output file, opened once the plug-in runs, so that a plug-in
// whose engine does not start leaves no file behind (and an existing one
// untouched).
class WavFileRenderSink : public RenderSink {
public:
    // Only the path and rate are kept here. begin creates the file with the channel count, and
    // must come before write and close, since writer_ is empty until then.
    WavFileRenderSink(std::string path, uint32_t sample_rate) : path_(std::move(path)), sample_rate_(sample_rate) {}
    void begin(int channels) override { writer_ = std::make_unique<WavStreamWriter>(path_, channels, sample_rate_); }
    void write(const float* const* channels, std::size_t frames) override { writer_->append(channels, frames); }
    // Completes the file; without this the file is removed.
    void close() { writer_->close(); }

private:
    std::string path_;
    uint32_t sample_rate_;
    std::unique_ptr<WavStreamWriter> writer_;
};

}  // namespace

int run_render(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        print_usage(stdout);
        return 0;
    }
    RenderArgs a;
    try {
        a = parse_args(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tessaform render: %s\n\n", e.what());
        print_usage(stderr);
        return 2;
    }

    // Without --in this stays empty, and its channels are still handed to the render below.
    WavAudio input;
    if (!a.in.empty()) {
        input = load_wav_file(a.in);
        // A given --rate must match the input file's rate within 1e-6 Hz; otherwise the command
        // stops with status 1.
        if (a.rate && std::fabs(*a.rate - input.sample_rate) > 1e-6) {
            std::fprintf(stderr, "tessaform render: %s has a sample rate of %g Hz, but --rate asks for %g Hz\n",
                         a.in.c_str(), input.sample_rate, *a.rate);
            return 1;
        }
    }
    // An explicit --rate wins, then the input file's rate, then 44100 Hz.
    const double rate = a.rate ? *a.rate : (a.in.empty() ? 44100.0 : input.sample_rate);

    std::optional<MidiFile> midi;
    if (!a.midi.empty()) midi = load_midi_file(a.midi);

    double seconds = kDefaultSeconds;
    if (a.seconds) {
        seconds = *a.seconds;
    } else if (midi || !a.in.empty()) {
        // The length follows the longer of the MIDI and the input. A 3.2 s MIDI file and an input
        // of 88200 frames at 44100 Hz (2 s), with the default tail, give 3.2 + 2 = 5.2 s.
        double content = 0.0;
        if (midi) content = std::max(content, midi->length_seconds);
        if (!a.in.empty()) content = std::max(content, double(input.frames()) / rate);
        seconds = content + a.tail;
    }
    if (seconds > kMaxSeconds) {
        std::fprintf(stderr, "tessaform render: the render would last %.0f s, more than the limit of 86400 s\n", seconds);
        return 1;
    }

    // A patch is played through a temporary bundle of it.
    std::unique_ptr<TemporaryBundle> bundle;
    // bundle is declared first, so for a patch the temporary bundle is destroyed only after the
    // plug-in opened from it.
    auto plugin = open_plugin_or_patch(a.plugin, bundle);
    if (plugin->num_outputs() == 0) {
        std::fprintf(stderr, "tessaform render: '%s' has no audio outputs\n", a.plugin.c_str());
        return 1;
    }
    // Only a warning: the render goes on and the input file goes unused.
    if (!a.in.empty() && plugin->num_inputs() == 0)
        std::fprintf(stderr, "tessaform render: warning: '%s' has no audio inputs; %s is not used\n", a.plugin.c_str(),
                     a.in.c_str());

    VstRenderSettings settings;
    settings.sample_rate = rate;
    settings.block_size = a.block;
    // 5.2 s at 44100 Hz gives llround(229320.0) = 229320 frames.
    settings.frames = static_cast<int64_t>(std::llround(seconds * rate));
    // A render too long for a WAVE file fails before it begins.
    const auto sample_rate = static_cast<uint32_t>(std::lround(rate));
    float_wav_header(plugin->num_outputs(), sample_rate, static_cast<uint64_t>(settings.frames));
    settings.random_split = a.split;
    settings.mixed_sizes = a.mixed;
    settings.split_seed = a.seed;
    // The transport reports this tempo and song position, and is marked playing for the whole
    // render.
    plugin->transport().tempo = a.tempo;
    plugin->transport().start_ppq = a.start_ppq;
    plugin->transport().playing = true;

    // The state options, checked against the plug-in before anything changes.
    if (a.program && *a.program >= plugin->num_programs()) {
        std::fprintf(stderr, "tessaform render: --program %ld: '%s' has %d program(s), numbered from 0\n", *a.program,
                     a.plugin.c_str(), plugin->num_programs());
        return 1;
    }
    for (const ParameterSetting& s : a.sets) {
        if (s.index >= plugin->num_params()) {
            std::fprintf(stderr, "tessaform render: --set %s: '%s' has %d parameter(s), numbered from 0\n",
                         s.text.c_str(), a.plugin.c_str(), plugin->num_params());
            return 1;
        }
    }
    const bool uses_chunks = !a.fxb.empty() || !a.fxp.empty() || !a.save_fxb.empty();
    // Bank and program files travel only as chunks, so any of the three file options needs the
    // plug-in's effFlagsProgramChunks flag.
    if (uses_chunks && !(plugin->flags() & effFlagsProgramChunks)) {
        std::fprintf(stderr,
                     "tessaform render: '%s' does not keep its programs as chunks (effFlagsProgramChunks is not "
                     "set): bank and program files cannot be loaded or saved\n",
                     a.plugin.c_str());
        return 1;
    }
    // The order follows the help text. The program comes first, so that a program file is loaded
    // into it. Then come the bank, the program file and the untimed --set values.
    if (a.program) plugin->set_program(static_cast<int>(*a.program));
    if (!a.fxb.empty()) load_state_file(*plugin, a.fxb, FxFileKind::bank);
    if (!a.fxp.empty()) load_state_file(*plugin, a.fxp, FxFileKind::program);
    for (const ParameterSetting& s : a.sets) {
        if (!s.seconds) {
            plugin->set_parameter(static_cast<int>(s.index), s.value);
            continue;
        }
        // A time of 1.25 s at 44100 Hz becomes sample llround(55125.0) = 55125.
        const int64_t sample = std::llround(*s.seconds * rate);
        // A change at or after the last frame stays in the list; it only draws a warning.
        if (sample >= settings.frames)
            std::fprintf(stderr, "tessaform render: warning: --set %s lies after the end of the render\n",
                         s.text.c_str());
        settings.automation.push_back({sample, static_cast<int32_t>(s.index), s.value});
    }
    // stable_sort orders the changes by sample while keeping the command-line order of changes at
    // the same sample.
    std::stable_sort(settings.automation.begin(), settings.automation.end(),
                     [](const TimedParameterChange& x, const TimedParameterChange& y) { return x.sample < y.sample; });

    // The MIDI file becomes messages timed at the render rate; without --midi the list is empty.
    const std::vector<TimedMidiMessage> events = midi ? timed_midi_from_file(*midi, rate) : std::vector<TimedMidiMessage>{};
    RenderProgressBar bar(stderr);
    RenderProgress progress;
    // A progress bar is drawn only when --quiet is absent and stderr is a terminal; otherwise
    // progress stays empty.
    if (!a.quiet && isatty(STDERR_FILENO)) progress = [&bar](int64_t done, int64_t total) { bar.update(done, total); };
    WavFileRenderSink output(a.out, sample_rate);
    try {
        stream_through_plugin(*plugin, settings, events, input.channels, output, progress);
    } catch (const EngineNotStartedError&) {
        std::fprintf(stderr, "tessaform render: %s: the sound engine did not start; %s is not written\n",
                     a.plugin.c_str(), a.out.c_str());
        return 1;
    }
    // A nonzero drop count is only a warning; the render still ends with status 0 unless a later
    // step fails.
    if (plugin->dropped_events() > 0)
        std::fprintf(stderr, "tessaform render: warning: %lld MIDI events were dropped\n",
                     static_cast<long long>(plugin->dropped_events()));
    if (!a.save_fxb.empty()) {
        // A host's user-interface thread idles now and then; this lets the
        // plug-in take in what its engine reported during the render.
        plugin->idle();
        // false asks for the whole bank rather than one program, matching the bank file written
        // below.
        const std::vector<std::uint8_t> chunk = plugin->get_chunk(false);
        // An empty chunk stops here with status 1, before any file is written.
        if (chunk.empty()) {
            std::fprintf(stderr, "tessaform render: '%s' handed out no bank chunk; %s is not written\n",
                         a.plugin.c_str(), a.save_fxb.c_str());
            return 1;
        }
        write_file_bytes(a.save_fxb, make_fx_file(FxFileKind::bank, static_cast<uint32_t>(plugin->unique_id()),
                                                  plugin->current_program_name(), chunk));
    }
    // The MIDI file uses the render's tempo, so its ticks line up with --tempo.
    if (!a.midi_out.empty()) write_file_bytes(a.midi_out, midi_file_of(plugin->received_midi(), rate, a.tempo));
    // The plug-in is released before the WAV is completed; the temporary bundle outlives it until
    // the return.
    plugin.reset();

    // Every earlier return after the render, such as the one for a missing bank chunk, skips this
    // close.
    output.close();
    // The plot reads the finished file from disk, so it must follow close.
    if (!a.plot.empty()) plot_wav_file(a.out, a.plot, WavePlotOptions{});
    return 0;
}

}  // namespace tf
