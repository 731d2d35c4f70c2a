/*
 * Holds a fixed table of engine module display names that is sorted at compile time, and answers
 * membership by binary search. The table is built once, as a constant, by a lambda that runs
 * during constant evaluation. The sort and the search both use string_view's byte-wise ordering,
 * so the lookup is exact and case-sensitive.
 */
#include "document/engine_module_types.h"

#include <algorithm>
#include <array>

namespace tf {

namespace {

// Sorted byte-wise, for the binary search below.
constexpr auto engine_types = [] {
    // The array size must equal the number of names listed.
    std::array<std::string_view, 112> names{
        "1 KHz Tone", "1 Pole HP", "1 Pole LP", "8 Stage Env", "ADSR", "All Pass", "AND Gate", "Audio In",
        "Audio Out", "Binary Counter", "Button", "Ceil", "Clipper", "Comparator", "Container", "Control Plugs",
        "Controllers", "Decade Counter", "Delay", "Delay2", "Denormal Cleaner", "Denormal Detector", "Divide",
        "Drum Sequencer", "Drum Trigger", "Feedback Delay", "Filter obs", "Filter2 obsolete", "Fixed Values",
        "Float Adder", "Floor", "Freq Analyser", "Freq Response Test", "GenProg", "GenProg Trigger", "Inverter",
        "IO Mod", "KeyBoard", "LED Indicator", "Level Adj", "List Entry", "MIDI Adder(obsolete)", "MIDI Adder2",
        "MIDI Automator", "MIDI Automator Output", "MIDI Filter", "MIDI In", "MIDI Monitor", "MIDI Out",
        "MIDI Player", "MIDI Recorder", "Midi to CV", "Monitor", "Monostable", "Moog Filter", "Multiply",
        "Multistage Env", "NAND Gate", "NOR Gate", "NOT Gate", "Notesource", "OR Gate", "OS Command", "Oscillator",
        "Pan", "Parametric EQ", "Patch Mem - Text in", "Patch Parameter - Level Out", "Patch Select",
        "Peak Follower", "Peak Meter", "Phase Dist Osc", "Plugin", "Quantiser", "random", "Rectifier",
        "Ring Modulator", "Sample and Hold", "Sample Player obsolete", "Shift Register", "Slider", "Sound In",
        "Sound Out", "Soundfont Oscillator", "Soundfont Player", "Step Counter", "Step Counter2", "Step Sequencer",
        "Subtract", "SV Filter", "Switch", "Switch (1->Many)", "Switch (Many->1)", "Switch2", "Text Entry",
        "Thrasher", "Trigger to MIDI", "VCA", "Voice Combiner", "VoiceMonitor", "Volt Meter", "Voltage To List",
        "VST Input", "VST Output", "VST Plugin", "Wave Player", "Wave Recorder", "WaveShaper", "WaveShaper2",
        "X-Mix", "XOR Gate", "Z-Filter obsolete"};
    // The list is not in byte order as written: lowercase "random" sorts after every uppercase
    // name, and "IO Mod" sorts before "Inverter". Sorting here lets the list be kept in readable
    // order. This relies on std::sort being usable in constant evaluation.
    std::sort(names.begin(), names.end());
    return names;
}();

}  // namespace

bool has_engine_class(std::string_view type_name) {
    // This needs the same byte-wise ordering that the sort used, so "Random" or "vca" are not
    // found.
    return std::binary_search(engine_types.begin(), engine_types.end(), type_name);
}

}  // namespace tf
