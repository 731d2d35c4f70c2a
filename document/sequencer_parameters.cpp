/*
 * Exposes a pattern store as named text values for an editor panel. The constructor builds each
 * value from a getter and a setter that close over the store. Setters parse the text and ignore
 * anything that fails to parse. Step values go through selected and edit_selected, so they act on
 * the selected step of the current pattern. After any write, the value's changed hook calls
 * notify_all, so every value's watchers re-read; editing the pattern or step number changes what
 * the others show.
 */
#include "document/sequencer_parameters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/pin_types.h"
#include "document/pattern_sequencer.h"

namespace tf {

namespace {

// A whole number, or false when the text is none.
bool parse_int(const std::string& text, std::int32_t& out) {
    // strtol reports overflow only through errno, so errno is cleared first. strtol skips leading
    // whitespace, so " 12" gives 12. Empty text, trailing text and values outside int32 are
    // refused, so "" and "12a" fail.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// The selected step of the current pattern of a step sequencer, or null.
const SeqStep* selected(const CPattSeq& store) {
    auto* steps = dynamic_cast<const CStepSeq2*>(&store);
    const std::int32_t p = store.current_pattern();
    // Null unless the store is a step sequencer and both the current pattern and the selected step
    // are in range. Every caller treats null as "no step".
    if (!steps || p < 0 || p >= CPattSeq::PATTERN_COUNT) return nullptr;
    if (store.selected_step < 0 || store.selected_step >= CPattSeq::STEP_LIMIT) return nullptr;
    return &steps->step(p, store.selected_step);
}

// Changes the selected step through `edit`; nothing without one.
template <class Edit>
void edit_selected(CPattSeq& store, Edit edit) {
    const SeqStep* now = selected(store);
    if (!now) return;
    // The step is edited as a copy and stored back through set_step. The reference cast cannot
    // throw here, since selected returns a step only for a CStepSeq2.
    SeqStep step = *now;
    edit(step);
    dynamic_cast<CStepSeq2&>(store).set_step(store.current_pattern(), store.selected_step, step);
}

}  // namespace

void SequencerParameter::set_value_text(const std::string& text) {
    // Output values ignore writes. The changed hook runs even when the setter refused the text, so
    // watchers re-read and show the value as it stands.
    if (output_) return;
    set_(text);
    if (changed) changed();
}

bool parse_sequencer_note(const std::string& text, std::int32_t& note) {
    if (text == "***" || text == "-") {
        note = -1;
        return true;
    }
    // A plain number is taken as is, from -1 to 127.
    if (parse_int(text, note)) return note >= -1 && note <= 127;
    static constexpr const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Names are tried from B down, so a sharp name is met before its natural. "C#5" matches "C#"
    // at k 1 and gives 5 × 12 + 1 = 61; it never matches "C" with "#5" as the octave.
    for (int k = 11; k >= 0; --k) {  // "C#" before "C"
        const std::string name = names[k];
        if (text.compare(0, name.size(), name) != 0) continue;
        std::int32_t octave = 0;
        if (!parse_int(text.substr(name.size()), octave) || octave < 0 || octave > 10) return false;
        note = octave * 12 + k;
        // Octave 10 reaches only up to G: "G10" is 127, while "G#10" would be 128 and is refused.
        return note <= 127;
    }
    return false;
}

SequencerParameters::SequencerParameters(CPattSeq& store) {
    auto add = [&](std::string name, int type, std::string list, SequencerParameter::Getter get,
                   SequencerParameter::Setter set, bool output = false) {
        list_.push_back(std::make_unique<SequencerParameter>(std::move(name), type, std::move(list), std::move(get),
                                                             std::move(set), output));
        // Argument 0 marks the change as coming from the value itself.
        list_.back()->changed = [this] { notify_all(0); };
    };
    CPattSeq* s = &store;
    // Wraps an integer action into a setter. Text that is not a whole number leaves the store
    // unchanged.
    auto int_setter = [](auto apply) {
        return [apply](const std::string& text) {
            std::int32_t v = 0;
            if (parse_int(text, v)) apply(v);
        };
    };

    add("BPM", PT_FLOAT, "", [s] {
            char text[32];
            std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(s->tempo()));
            return std::string(text);
        },
        [s](const std::string& text) {
            char* end = nullptr;
            const float bpm = std::strtof(text.c_str(), &end);
            // Only text that is wholly a number above zero sets the tempo; "0" and "120bpm" are
            // ignored.
            if (end != text.c_str() && *end == 0 && bpm > 0) s->set_tempo(bpm);
        });
    add("StepNum", PT_ENUM, "range 0,99", [s] { return std::to_string(s->selected_step); },
        int_setter([s](std::int32_t v) { s->selected_step = std::clamp(v, 0, CPattSeq::STEP_LIMIT - 1); }));
    add("StepCount", PT_ENUM, "range 1,32", [s] { return std::to_string(s->step_count(s->current_pattern())); },
        int_setter([s](std::int32_t v) {
            const std::int32_t p = s->current_pattern();
            // When there is no valid current pattern (Pattern may be -1), the count is not set.
            if (p >= 0 && p < CPattSeq::PATTERN_COUNT) s->set_step_count(p, std::clamp(v, 1, CPattSeq::STEP_LIMIT));
        }));
    add("Bar", PT_ENUM, "range 0,99", [s] { return std::to_string(s->song_position); },
        int_setter([s](std::int32_t v) { s->song_position = std::clamp(v, 0, CPattSeq::SONG_LENGTH - 1); }));
    add("Pattern", PT_ENUM, "range -1,99", [s] { return std::to_string(s->current_pattern()); },
        int_setter([s](std::int32_t v) { s->set_current_pattern(v); }));
    add("Note", PT_TEXT, "", [s] {
            const SeqStep* step = selected(*s);
            // With no selected step, the note shows as a rest.
            return step ? sequencer_note_name(step->note) : std::string("***");
        },
        [s](const std::string& text) {
            std::int32_t note = 0;
            if (parse_sequencer_note(text, note)) edit_selected(*s, [note](SeqStep& x) { x.note = note; });
        });
    add("Velocity", PT_ENUM, "range 0,127", [s] {
            const SeqStep* step = selected(*s);
            return std::to_string(step ? step->velocity : 0);
        },
        int_setter([s](std::int32_t v) { edit_selected(*s, [v](SeqStep& x) { x.velocity = std::clamp(v, 0, 127); }); }));
    add("Modulation", PT_ENUM, "range 0,127", [s] {
            const SeqStep* step = selected(*s);
            return std::to_string(step ? step->modulation : 0);
        },
        int_setter([s](std::int32_t v) { edit_selected(*s, [v](SeqStep& x) { x.modulation = std::clamp(v, 0, 127); }); }));
    add("Slide", PT_BOOL, "", [s] {
            const SeqStep* step = selected(*s);
            return std::string(step && step->slide ? "1" : "0");
        },
        [s](const std::string& text) { edit_selected(*s, [&text](SeqStep& x) { x.slide = text == "1"; }); });
    add("Mode", PT_ENUM, "Patt Mode,Song Mode", [s] { return std::string(s->song_mode.load() ? "1" : "0"); },
        int_setter([s](std::int32_t v) { s->song_mode = v != 0; }));
    add("Beat", PT_FLOAT, "", [s] {
            char text[16];
            // Shown as a hundredth of the beat level, so a level of 50 reads "0.5".
            std::snprintf(text, sizeof text, "%g", s->beat_level() * 0.01);
            return std::string(text);
        },
        [](const std::string&) {}, true);
}

SequencerParameter* SequencerParameters::find(std::string_view name) const {
    // The first value with exactly that name wins.
    for (const auto& p : list_)
        if (p->name() == name) return p.get();
    return nullptr;
}

void SequencerParameters::notify_all(int argument) {
    for (const auto& p : list_) p->notify(NOTE_VALUE_CHANGED, argument);
}

}  // namespace tf
