#pragma once
// Offline rendering through a hosted plug-in: feeds sample-stamped MIDI and
// optional input audio, calls the plug-in block by block (or in random slices
// of the block, to test that the result does not depend on how a host cuts
// its blocks) and hands its outputs to a sink (a file, or memory).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/engine_state_query.h"
#include "host/vst_host.h"
#include "modules/midi_file.h"

namespace tf {

struct TimedMidiMessage {
    int64_t sample = 0;  // position in the rendered stream
    uint8_t bytes[3] = {0, 0, 0};
};

// A host automation point: setParameter(index, value) made from the
// rendering thread just before the sample at `sample` is processed.
struct TimedParameterChange {
    int64_t sample = 0;  // samples before 0 go at 0
    int32_t index = 0;
    float value = 0.0f;
};

struct VstRenderSettings {
    double sample_rate = 44100.0;
    int block_size = 512;  // the block size declared to the plug-in
    int64_t frames = 0;  // length of the render
    // Cut each process call to a random size from 0 to block_size.
    bool random_split = false;
    // With random_split: mix in what odd hosts send, calls of 0 and of 1
    // frame and calls longer than block_size (up to three times as long).
    bool mixed_sizes = false;
    uint32_t split_seed = 1;
    // Ordered by sample. A process call never spans a change: the host block
    // is cut at its sample, so that the plug-in sees it there exactly.
    std::vector<TimedParameterChange> automation;
};

// Planar audio: one vector per channel.
using PlanarAudio = std::vector<std::vector<float>>;

// Called now and then with the frames done so far, and with (total, total)
// at the end of a render that succeeded.
using RenderProgress = std::function<void(int64_t done, int64_t total)>;

// Where a render's output goes. Caller's thread only: the rendering thread
// hands its blocks over and never calls the sink.
class RenderSink {
public:
    virtual ~RenderSink() = default;
    // Once, after the plug-in was resumed and did not report that its engine
    // failed to start, before any audio: the number of output channels.
    virtual void begin(int channels) = 0;
    // The next `frames` frames, channels[k] pointing at output k's samples.
    // Valid during the call only. An exception ends the render and is rethrown.
    virtual void write(const float* const* channels, std::size_t frames) = 0;
};

// Thrown when the plug-in reports, once resumed, that its sound engine did
// not start (a Tessaform patch with a feedback path, ...): nothing was rendered.
class EngineNotStartedError : public VstHostError {
public:
    using VstHostError::VstHostError;
};

// What a resumed plug-in says of its sound engine (the vendor-specific
// question of host/engine_state_query.h); `unknown` for plug-ins that do not
// answer it. Control thread.
EngineStateAnswer plugin_engine_state(VstHost& plugin);

// Starts the plug-in, renders settings.frames samples into `sink` and stops
// it again. The process calls, the MIDI and the automation run on a
// rendering thread of their own, as a host's audio thread would; the
// caller's thread (the plug-in's user-interface thread) takes the rendered
// blocks from it through a ring of fixed size, writes them to the sink and
// reports progress, so the memory used does not grow with the length.
// `midi` must be ordered by sample; each message reaches the plug-in in the
// process call that covers its sample, with deltaFrames its offset in that call
// (messages before 0 go out at 0). Input channel k feeds plug-in input k; a
// mono input feeds every input; missing inputs are silent. The sink receives
// one channel per plug-in output. Throws VstHostError (EngineNotStartedError
// when the plug-in says its engine did not start) and what the sink throws.
void stream_through_plugin(VstHost& plugin, const VstRenderSettings& settings,
                           const std::vector<TimedMidiMessage>& midi, const PlanarAudio& input, RenderSink& sink,
                           const RenderProgress& progress = {});

// stream_through_plugin into memory: returns one channel per plug-in output.
PlanarAudio render_through_plugin(VstHost& plugin, const VstRenderSettings& settings,
                                  const std::vector<TimedMidiMessage>& midi, const PlanarAudio& input = {},
                                  const RenderProgress& progress = {});

// The channel messages of a MIDI file stamped with their samples at `sample_rate`.
std::vector<TimedMidiMessage> timed_midi_from_file(const MidiFile& file, double sample_rate);

}  // namespace tf
