/*
 * Renders audio offline by driving a hosted plug-in from a worker thread while the calling thread
 * moves the output into a sink. stream_through_plugin checks the settings, starts the plug-in,
 * gives up if it says its engine stopped, and sizes scratch buffers for the longest call it can
 * make. The rendering lambda applies automation, cuts the timeline into calls, packs MIDI, copies
 * input, calls process and pushes each block into a FrameRing. The caller's thread drains that
 * ring into the sink and reports progress. Errors on either side are kept as exception_ptrs, and
 * the thread is joined and the plug-in stopped before any of them is rethrown.
 * render_through_plugin wraps this with an in-memory sink, and timed_midi_from_file stamps file
 * events with samples.
 */
#include "host/vst_render.h"

#include <algorithm>
#include <exception>
#include <random>
#include <thread>
#include <utility>

#include "host/frame_ring.h"

namespace tf {

namespace {

// The rendered frames the ring holds, at least: some 1.5 s at 44.1 kHz, so
// that the rendering thread seldom waits for the disk.
constexpr std::size_t kRenderRingFrames = 65536;

// Collects the whole render in memory.
class PlanarAudioSink : public RenderSink {
public:
    // frames_ is only a capacity hint; render_through_plugin passes settings.frames clamped at
    // zero.
    explicit PlanarAudioSink(std::size_t frames) : frames_(frames) {}
    // Replaces any earlier audio with `channels` empty vectors, each reserved for the whole render
    // so that appending does not reallocate.
    void begin(int channels) override {
        audio_.assign(static_cast<std::size_t>(channels), {});
        for (auto& c : audio_) c.reserve(frames_);
    }
    // The channel count comes from begin, so begin must run before the first write; one pointer is
    // read per channel it created.
    void write(const float* const* channels, std::size_t frames) override {
        for (std::size_t c = 0; c < audio_.size(); ++c)
            audio_[c].insert(audio_[c].end(), channels[c], channels[c] + frames);
    }
    // Moves the collected audio out; meant to be called once, after streaming has returned.
    PlanarAudio take() { return std::move(audio_); }

private:
    std::size_t frames_;
    PlanarAudio audio_;
};

}  // namespace

// Only the two exact values of running and stopped are recognised; any other answer, including one
// from a plug-in that ignores the question, maps to unknown.
EngineStateAnswer plugin_engine_state(VstHost& plugin) {
    switch (plugin.dispatch(effVendorSpecific, kEngineStateQueryIndex, kEngineStateQueryValue)) {
        case static_cast<intptr_t>(EngineStateAnswer::running): return EngineStateAnswer::running;
        case static_cast<intptr_t>(EngineStateAnswer::stopped): return EngineStateAnswer::stopped;
        default: return EngineStateAnswer::unknown;
    }
}

void stream_through_plugin(VstHost& plugin, const VstRenderSettings& settings,
                           const std::vector<TimedMidiMessage>& midi, const PlanarAudio& input, RenderSink& sink,
                           const RenderProgress& progress) {
    if (settings.frames < 0) throw VstHostError("render length is negative");
    // Equal samples pass, and such changes are applied in list order, so the later of two changes
    // to one index at one sample wins.
    for (std::size_t i = 1; i < settings.automation.size(); ++i)
        if (settings.automation[i].sample < settings.automation[i - 1].sample)
            throw VstHostError("automation points are not in time order");
    plugin.allow_long_calls(settings.random_split && settings.mixed_sizes);
    plugin.start(settings.sample_rate, settings.block_size);
    // Only an explicit stopped ends the render; unknown goes ahead. The plug-in is stopped first
    // so that it is not left running.
    if (plugin_engine_state(plugin) == EngineStateAnswer::stopped) {
        plugin.stop();
        throw EngineNotStartedError("the plug-in's sound engine did not start");
    }
    // Counts as the plug-in reports them once resumed.
    const int outputs = plugin.active_outputs();
    const int inputs = plugin.active_inputs();
    const int64_t total = settings.frames;
    try {
        // No thread exists yet, so a failing begin only needs the plug-in stopped before the
        // exception goes on.
        sink.begin(outputs);
    } catch (...) {
        plugin.stop();
        throw;
    }

    // The longest process call the rendering thread makes; one spare sample
    // so that a pointer is valid even for a call of zero frames.
    const bool long_calls = settings.random_split && settings.mixed_sizes;
    // For example, block_size 512 with long calls gives 1536, so each scratch channel holds 1537
    // samples; this matches long_slice's upper bound of 3 * block_size.
    const std::size_t longest = std::size_t(settings.block_size) * (long_calls ? 3 : 1);
    PlanarAudio in(static_cast<std::size_t>(inputs), std::vector<float>(longest + 1, 0.0f));
    PlanarAudio out(static_cast<std::size_t>(outputs), std::vector<float>(longest + 1, 0.0f));
    std::vector<const std::vector<float>*> in_sources(in.size(), nullptr);
    // A mono input feeds every plug-in input; otherwise input k feeds plug-in input k, and inputs
    // beyond the given channels stay null and are silent. With two given channels and four plug-in
    // inputs, inputs 2 and 3 are silent.
    for (std::size_t k = 0; k < in.size(); ++k)
        in_sources[k] = input.size() == 1 ? &input[0] : (k < input.size() ? &input[k] : nullptr);
    // At least one entry, so the pointer arrays are never empty even for a plug-in without inputs
    // or outputs.
    std::vector<float*> in_ptrs(std::size_t(std::max(inputs, 1)), nullptr);
    std::vector<float*> out_ptrs(std::size_t(std::max(outputs, 1)), nullptr);
    for (int k = 0; k < inputs; ++k) in_ptrs[std::size_t(k)] = in[std::size_t(k)].data();
    for (int k = 0; k < outputs; ++k) out_ptrs[std::size_t(k)] = out[std::size_t(k)].data();
    std::vector<VstMidiEvent> events;
    events.reserve(VstHost::kMaxEventsPerCall);
    // Room for at least two of the longest calls; for block_size 512 that is 3072, so 65536 frames
    // applies.
    FrameRing ring(outputs, std::max(kRenderRingFrames, 2 * longest));
    // Written only on the rendering thread and read only after join, which orders the two.
    std::exception_ptr failure;

    // The rendering thread: everything the host's audio thread does.
    auto render = [&] {
        try {
            std::mt19937 rng(settings.split_seed);
            // Both bounds are inclusive, so an ordinary random call can have zero frames.
            std::uniform_int_distribution<int> slice(0, settings.block_size);
            std::uniform_int_distribution<int> kind(0, 9);
            std::uniform_int_distribution<int> long_slice(settings.block_size + 1, 3 * settings.block_size);
            // The size of the next call when the host cuts at random.
            auto random_size = [&]() -> int {
                if (!settings.mixed_sizes) return slice(rng);
                // Ten equal outcomes: 10% calls of zero frames, 10% of one frame, 10% longer than
                // block_size, 70% ordinary slices.
                switch (kind(rng)) {
                    case 0: return 0;
                    case 1: return 1;
                    case 2: return long_slice(rng);
                    default: return slice(rng);
                }
            };
            std::size_t next_event = 0;
            std::size_t next_change = 0;
            const std::vector<TimedParameterChange>& changes = settings.automation;
            int64_t pos = 0;
            while (pos < total) {
                // Applies every change due at or before pos, so changes stamped before 0 all go
                // out before the first call.
                while (next_change < changes.size() && changes[next_change].sample <= pos) {
                    plugin.set_parameter(changes[next_change].index, changes[next_change].value);
                    ++next_change;
                }
                const int size = settings.random_split ? random_size() : settings.block_size;
                // n is clipped to the frames left and then to the next change; at pos 1000 with
                // size 512 and a change at 1200, n becomes 200. The loop above leaves that change
                // after pos, so only a random size of zero yields n 0, which leaves pos unchanged
                // for that round.
                int n = static_cast<int>(std::min<int64_t>(size, total - pos));
                if (next_change < changes.size())
                    n = static_cast<int>(std::min<int64_t>(n, changes[next_change].sample - pos));

                events.clear();
                // At most kMaxEventsPerCall messages per call; extras wait for the next call,
                // where they now lie before pos and their deltaFrames clamps to 0.
                while (next_event < midi.size() && midi[next_event].sample < pos + n &&
                       events.size() < std::size_t(VstHost::kMaxEventsPerCall)) {
                    const TimedMidiMessage& m = midi[next_event++];
                    VstMidiEvent e{};
                    e.type = kVstMidiType;
                    e.byteSize = kVstMidiEventByteSize;
                    e.deltaFrames = static_cast<int32_t>(std::max<int64_t>(m.sample - pos, 0));
                    for (int i = 0; i < 3; ++i) e.midiData[i] = static_cast<char>(m.bytes[i]);
                    events.push_back(e);
                }
                // Called on every round, with zero events when none are due.
                plugin.send_events(events.data(), static_cast<int>(events.size()));

                // The input's stretch, silence past its end.
                for (std::size_t k = 0; k < in.size(); ++k) {
                    const std::vector<float>* source = in_sources[k];
                    const std::size_t from = static_cast<std::size_t>(pos);
                    const std::size_t have =
                        source && from < source->size() ? std::min(source->size() - from, std::size_t(n)) : 0;
                    if (have) std::copy_n(source->begin() + static_cast<std::ptrdiff_t>(from), have, in[k].begin());
                    std::fill(in[k].begin() + static_cast<std::ptrdiff_t>(have), in[k].begin() + n, 0.0f);
                }
                // Silence where a plug-in leaves an output unwritten, as in a fresh buffer.
                for (auto& c : out) std::fill_n(c.begin(), n, 0.0f);
                plugin.process(in_ptrs.data(), out_ptrs.data(), n);
                // Once push fails the loop ends without advancing pos; ring.finish still runs
                // after it.
                if (!ring.push(out_ptrs.data(), std::size_t(n))) break;  // the sink failed
                pos += n;
            }
        } catch (...) {
            // Kept for the caller's thread; the catch stays inside the lambda, so nothing escapes
            // the thread.
            failure = std::current_exception();
        }
        // Runs on success, failure and break alike, so the caller's drain loop can end.
        ring.finish();
    };

    // From here until join, the plug-in's process, events and parameters are touched only by this
    // thread.
    std::thread audio_thread(render);
    std::exception_ptr sink_failure;
    try {
        // sink.write runs on this thread inside drain; progress reports the frames taken after
        // each drain that returns true.
        while (ring.drain([&](const float* const* channels, std::size_t frames) { sink.write(channels, frames); }))
            if (progress) progress(ring.taken(), total);
    } catch (...) {
        // Cancelling lets the rendering thread's next push fail, so its loop ends and the join
        // below can finish.
        sink_failure = std::current_exception();
        ring.cancel();
    }
    // Joined before stop, so the plug-in is never stopped during a process call.
    audio_thread.join();
    plugin.stop();
    // A sink failure is rethrown in preference to a rendering failure; the final (total, total)
    // report comes only when neither happened.
    if (sink_failure) std::rethrow_exception(sink_failure);
    if (failure) std::rethrow_exception(failure);
    if (progress) progress(total, total);
}

PlanarAudio render_through_plugin(VstHost& plugin, const VstRenderSettings& settings,
                                  const std::vector<TimedMidiMessage>& midi, const PlanarAudio& input,
                                  const RenderProgress& progress) {
    // A negative length reserves nothing here; stream_through_plugin then throws before rendering.
    PlanarAudioSink sink(static_cast<std::size_t>(std::max<int64_t>(settings.frames, 0)));
    stream_through_plugin(plugin, settings, midi, input, sink, progress);
    return sink.take();
}

// File order is kept; the result suits stream_through_plugin only if the file's events are ordered
// in time.
std::vector<TimedMidiMessage> timed_midi_from_file(const MidiFile& file, double sample_rate) {
    std::vector<TimedMidiMessage> out;
    out.reserve(file.events.size());
    for (const auto& e : file.events) {
        TimedMidiMessage m;
        m.sample = seconds_to_sample(e.seconds, sample_rate);
        m.bytes[0] = e.status;
        m.bytes[1] = e.data1;
        m.bytes[2] = e.data2;
        out.push_back(m);
    }
    return out;
}

}  // namespace tf
