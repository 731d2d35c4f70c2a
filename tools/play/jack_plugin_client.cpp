/*
 * Runs a VstHost plug-in as a JACK client. The constructor opens the client, registers one audio
 * port per plug-in input and output plus a MIDI input, and installs callbacks; activate then
 * starts the plug-in and afterwards JACK. Each process callback gathers the period's MIDI, sends
 * it to the plug-in and runs the plug-in on the port buffers. The atomics ready_ and busy_
 * coordinate the audio thread with restarts on buffer-size or sample-rate changes, and on_shutdown
 * only sets server_gone_, which deactivate and the destructor check before calling the server.
 */
#include "tools/play/jack_plugin_client.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/vst_host.h"

namespace tf {

namespace {

// Installed as the error function while libjack would only repeat what this code reports itself.
void drop_jack_message(const char*) {}

void print_jack_message(const char* text) { std::fprintf(stderr, "tessaform play: JACK: %s\n", text); }

std::string client_name_for_jack(const std::string& wanted) {
    // A colon separates client and port in a port's full name.
    std::string name = wanted.empty() ? std::string("tessaform") : wanted;
    std::replace(name.begin(), name.end(), ':', '-');
    // jack_client_name_size counts the terminating null, hence the minus one, and max keeps the
    // limit at least 1. A wanted name "a:b" becomes "a-b".
    const auto limit = static_cast<std::size_t>(std::max(jack_client_name_size() - 1, 1));
    if (name.size() > limit) name.resize(limit);
    return name;
}

jack_port_t* register_port(jack_client_t* client, const std::string& name, const char* type, unsigned long flags) {
    // A buffer size of 0 is what libjack takes for its built-in audio and MIDI types.
    jack_port_t* port = jack_port_register(client, name.c_str(), type, flags, 0);
    if (!port) throw PlayError("cannot register the JACK port '" + name + "'");
    return port;
}

// The ports jack_get_ports lists, as strings (the list is freed here).
std::vector<std::string> list_ports(jack_client_t* client, const char* type, unsigned long flags) {
    std::vector<std::string> names;
    if (const char** ports = jack_get_ports(client, nullptr, type, flags)) {
        for (const char** p = ports; *p; ++p) names.emplace_back(*p);
        jack_free(ports);
    }
    return names;
}

}  // namespace

JackPluginClient::JackPluginClient(VstHost& plugin, const std::string& wanted_name)
    : plugin_(plugin), midi_(kMidiEventsPerPeriod) {
    const std::string name = client_name_for_jack(wanted_name);
    // libjack reports a missing server in several lines of its own; the
    // error below says it once.
    jack_set_error_function(drop_jack_message);
    jack_status_t status{};
    // With JackNoStartServer, a missing server is reported rather than started.
    client_ = jack_client_open(name.c_str(), JackNoStartServer, &status);
    jack_set_error_function(print_jack_message);
    if (!client_) {
        if (status & JackServerFailed)
            throw PlayError("cannot connect to a JACK server: is one running? (start jackd, or run under PipeWire's pw-jack)");
        throw PlayError("the JACK server refused the client '" + name + "'");
    }
    try {
        rate_ = jack_get_sample_rate(client_);
        block_ = static_cast<int>(jack_get_buffer_size(client_));
        for (int c = 0; c < plugin_.num_inputs(); ++c)
            inputs_.push_back(register_port(client_, "in_" + std::to_string(c + 1), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput));
        for (int c = 0; c < plugin_.num_outputs(); ++c)
            outputs_.push_back(
                register_port(client_, "out_" + std::to_string(c + 1), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput));
        midi_in_ = register_port(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        // The pointer arrays are sized here, so process only fills them in.
        input_buffers_.assign(inputs_.size(), nullptr);
        output_buffers_.assign(outputs_.size(), nullptr);
        // A nonzero return from any of the three setters fails the constructor.
        if (jack_set_process_callback(client_, on_process, this) || jack_set_buffer_size_callback(client_, on_buffer_size, this) ||
            jack_set_sample_rate_callback(client_, on_sample_rate, this))
            throw PlayError("the JACK server refused the client's callbacks");
        jack_on_shutdown(client_, on_shutdown, this);
    } catch (...) {
        // A constructor that throws runs no destructor, so the client is closed here.
        jack_client_close(client_);
        throw;
    }
}

JackPluginClient::~JackPluginClient() {
    deactivate();
    // A client whose server has gone is still freed; libjack's complaint
    // that the server is not running says nothing new then.
    if (server_gone()) jack_set_error_function(drop_jack_message);
    jack_client_close(client_);
}

std::string JackPluginClient::name() const { return jack_get_client_name(client_); }
double JackPluginClient::sample_rate() const { return rate_; }
int JackPluginClient::buffer_size() const { return block_; }

void JackPluginClient::activate() {
    if (active_) return;
    try {
        // The plug-in is started at the server's rate and period before ready_ is set and JACK
        // activated, so the first process call finds it running.
        plugin_.start(rate_, block_);
    } catch (const VstHostError& e) {
        throw PlayError(e.what());
    }
    ready_.store(true);
    // If activation fails, ready_ and the plug-in are rolled back so that active_ stays false.
    if (jack_activate(client_)) {
        ready_.store(false);
        plugin_.stop();
        throw PlayError("the JACK server did not activate the client");
    }
    active_ = true;
}

void JackPluginClient::deactivate() {
    if (!active_) return;
    // After jack_deactivate returns the process callback runs no more (nor
    // does it once the server has gone).
    if (!server_gone()) jack_deactivate(client_);
    // Since jack_deactivate (or the server's loss) means no more process calls, the plug-in can be
    // stopped without waiting on busy_.
    ready_.store(false);
    plugin_.stop();
    active_ = false;
}

std::vector<std::string> JackPluginClient::connect_to_system() {
    std::vector<std::string> failures;
    auto connect = [&](const std::string& from, const std::string& to) {
        const int r = jack_connect(client_, from.c_str(), to.c_str());
        // EEXIST means the connection already exists and is not counted as a failure.
        if (r != 0 && r != EEXIST) failures.push_back("cannot connect " + from + " to " + to);
    };
    const std::vector<std::string> playback =
        list_ports(client_, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    // Outputs pair with physical playback ports by position; for example, 2 outputs and 4 playback
    // ports connect out_1 to the first and out_2 to the second, leaving the rest unconnected.
    for (std::size_t c = 0; c < outputs_.size() && c < playback.size(); ++c)
        connect(jack_port_name(outputs_[c]), playback[c]);
    // A mono instrument sounds on both sides of a stereo pair.
    if (outputs_.size() == 1 && playback.size() >= 2) connect(jack_port_name(outputs_[0]), playback[1]);
    if (!outputs_.empty() && playback.empty()) failures.push_back("the JACK server has no playback ports");
    // Every physical MIDI source is connected to midi_in.
    for (const std::string& source : list_ports(client_, JACK_DEFAULT_MIDI_TYPE, JackPortIsPhysical | JackPortIsOutput))
        connect(source, jack_port_name(midi_in_));
    return failures;
}

int JackPluginClient::on_process(jack_nframes_t frames, void* self) {
    return static_cast<JackPluginClient*>(self)->process(frames);
}

int JackPluginClient::on_buffer_size(jack_nframes_t frames, void* self) {
    auto* client = static_cast<JackPluginClient*>(self);
    // Only the block changes here; the current rate is kept.
    return client->restart(client->rate_, static_cast<int>(frames));
}

int JackPluginClient::on_sample_rate(jack_nframes_t rate, void* self) {
    auto* client = static_cast<JackPluginClient*>(self);
    return client->restart(static_cast<double>(rate), client->block_);
}

void JackPluginClient::on_shutdown(void* self) {
    // This only sets a flag; the main thread notices it through server_gone().
    static_cast<JackPluginClient*>(self)->server_gone_.store(true, std::memory_order_release);
}

void JackPluginClient::silence(jack_nframes_t frames) {
    for (jack_port_t* port : outputs_) {
        auto* out = static_cast<float*>(jack_port_get_buffer(port, frames));
        std::fill(out, out + frames, 0.0f);
    }
}

int JackPluginClient::process(jack_nframes_t frames) {
    // busy_ is raised before ready_ is read, so a restart that has just cleared ready_ waits for
    // this call to end.
    busy_.store(true);
    // A period longer than the block the plug-in was started with is filled with silence rather
    // than processed.
    if (!ready_.load() || static_cast<int>(frames) > block_) {
        silence(frames);
        busy_.store(false);
        return 0;
    }
    void* midi = jack_port_get_buffer(midi_in_, frames);
    const jack_nframes_t count = jack_midi_get_event_count(midi);
    midi_.clear();
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        // Events that libjack cannot read are skipped. event.time is the event's frame offset
        // within this period.
        if (jack_midi_event_get(&event, midi, i) == 0) midi_.add(event.time, event.buffer, event.size);
    }
    plugin_.send_events(midi_.events(), midi_.count());
    for (std::size_t c = 0; c < inputs_.size(); ++c)
        input_buffers_[c] = static_cast<float*>(jack_port_get_buffer(inputs_[c], frames));
    for (std::size_t c = 0; c < outputs_.size(); ++c)
        output_buffers_[c] = static_cast<float*>(jack_port_get_buffer(outputs_[c], frames));
    plugin_.process(input_buffers_.data(), output_buffers_.data(), static_cast<int>(frames));
    busy_.store(false);
    return 0;
}

int JackPluginClient::restart(double rate, int block) {
    // Nothing is done when rate and block are unchanged and the client is either inactive or its
    // plug-in is running. An active client whose plug-in is not running is started again.
    if (rate == rate_ && block == block_ && (!active_ || plugin_.running())) return 0;
    ready_.store(false);
    // A process call that began before it saw the flag finishes its period.
    while (busy_.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    rate_ = rate;
    block_ = block;
    // While inactive, only the new values are recorded, and activate starts the plug-in with them
    // later.
    if (!active_) return 0;
    try {
        plugin_.start(rate_, block_);
    } catch (const VstHostError&) {
        // ready_ stays false, so every process call from now on outputs silence.
        return 1;  // the callback plays silence from now on
    }
    ready_.store(true);
    return 0;
}

}  // namespace tf
