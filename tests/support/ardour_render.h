#pragma once
// Renders a Linux VST 2 plug-in inside Debian's Ardour, headless: Ardour's
// Lua session program ("luasession") runs on its silent "None (Dummy)" audio
// backend, makes a session, puts the plug-in on a route fed by a Lua DSP
// processor (steady sines into an audio bus, or fixed notes into a MIDI
// track) and exports the session's master output as a WAV file.
//
// Every render runs with its own HOME and XDG folders under the caller's
// folder, so Ardour's configuration and plug-in cache never leak between
// runs. Ardour lists a plug-in only from its scan cache, so the plug-in is
// scanned with ardour-vst-scanner first.

#include <optional>
#include <string>
#include <vector>

#include "modules/wav_file.h"

namespace tf::test {

// A note the MIDI track plays, in seconds from the start of the session.
struct TimedNote {
    int key = 60;
    int velocity = 100;
    double on_seconds = 0.0;
    double off_seconds = 0.0;
};

struct ArdourRenderRequest {
    std::string plugin;       // path of the .so
    std::string plugin_name;  // the name Ardour lists it under
    // Instrument: a MIDI track playing `notes`. Effect: an audio bus whose
    // two channels each carry the sum of `tone_hz`, every sine at
    // `tone_amplitude`.
    bool instrument = false;
    std::vector<TimedNote> notes;
    std::vector<double> tone_hz;
    double tone_amplitude = 0.2;
    double seconds = 1.0;
    int sample_rate = 48000;
    // Ardour's export crashes now and then inside Ardour itself (also with
    // its own plug-ins), on tearing down its export channels; a run that
    // dies of a signal is tried again, this many times at most.
    int tries = 4;
};

struct ArdourRenderResult {
    std::optional<WavAudio> audio;  // set when a run ended cleanly with the file written
    int runs = 0;                   // Ardour sessions started
    std::string log;                // what each run said, for failure messages
};

// Where Ardour's Lua session program lives; nullopt when Ardour is missing.
std::optional<std::string> find_ardour_lua_session();

// Scans and renders; `work_folder` holds the private home, the session and
// the export. Never throws: failures are in the result's log.
ArdourRenderResult render_in_ardour(const ArdourRenderRequest& request, const std::string& work_folder);

}  // namespace tf::test
