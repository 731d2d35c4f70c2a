#pragma once
// A hosted plug-in as a JACK client: an audio port per plug-in output
// ("out_1", ...) and input ("in_1", ...), a MIDI input ("midi_in"), and a
// process callback that hands the period's MIDI to the plug-in at its frame
// offsets and lets the plug-in render straight into the port buffers.
//
// Threads: construction, activate(), connect_to_system(), deactivate() and
// destruction on the control thread; the process callback on JACK's audio
// thread, where nothing locks, allocates or prints. JACK's sample-rate and
// buffer-size callbacks come from its own threads while the graph is
// stopped; they restart the plug-in, and the process callback plays silence
// should it ever run meanwhile.

#include <jack/jack.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/play/period_midi.h"

namespace tf {

class VstHost;

struct PlayError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class JackPluginClient {
public:
    // Events a period may hand to the plug-in; more are dropped and counted.
    static constexpr std::size_t kMidiEventsPerPeriod = 1024;

    // Opens a client of this name on the running server (none is started)
    // and registers the ports. Throws PlayError.
    JackPluginClient(VstHost& plugin, const std::string& wanted_name);
    // Deactivates when still active and closes the client.
    ~JackPluginClient();
    JackPluginClient(const JackPluginClient&) = delete;
    JackPluginClient& operator=(const JackPluginClient&) = delete;

    // The name the server gave (it may add a suffix when the name is taken).
    std::string name() const;
    double sample_rate() const;
    int buffer_size() const;

    // Resumes the plug-in at the server's rate and buffer size, then starts
    // the process callback. Throws PlayError.
    void activate();
    // Outputs to the physical playback ports, physical MIDI sources to
    // midi_in. Returns a line per connection that failed.
    std::vector<std::string> connect_to_system();
    // Stops the process callback, then suspends the plug-in (effMainsChanged 0).
    void deactivate();

    // Any thread.
    bool server_gone() const { return server_gone_.load(std::memory_order_acquire); }
    std::uint64_t dropped_events() const { return midi_.dropped(); }

private:
    static int on_process(jack_nframes_t frames, void* self);
    static int on_buffer_size(jack_nframes_t frames, void* self);
    static int on_sample_rate(jack_nframes_t rate, void* self);
    static void on_shutdown(void* self);
    int process(jack_nframes_t frames);
    void silence(jack_nframes_t frames);
    // Restarts the plug-in at this rate and block size, with the process
    // callback held off meanwhile.
    int restart(double rate, int block);

    VstHost& plugin_;
    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> inputs_;
    std::vector<jack_port_t*> outputs_;
    jack_port_t* midi_in_ = nullptr;
    // The port buffers of the current period, sized once.
    std::vector<float*> input_buffers_;
    std::vector<float*> output_buffers_;
    PeriodMidi midi_;
    bool active_ = false;
    // The process callback renders only while `ready_`; `busy_` tells a
    // restart when it may touch the plug-in. Both sequentially consistent:
    // each side stores its own flag, then reads the other's.
    std::atomic<bool> ready_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> server_gone_{false};
    double rate_ = 0.0;
    int block_ = 0;
};

}  // namespace tf
