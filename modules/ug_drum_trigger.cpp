/*
 * Turns drum notes into trigger and velocity outputs for each sound. At build time TagDrumVoices
 * moves the modules that each connected sound feeds out of voice 0 and into one voice per sound.
 * Open then maps note codes only to sounds that got a voice, so it must run after tagging.
 * ProcessMidi maps a note to its code and sound and starts or ends that voice; HandleEvent turns
 * the resulting voice events into timed UET_DRUM_TRIGGER_END events, and each of these sets a
 * trigger level through Retrigger. process_drums writes the changed outputs and then returns the
 * module to SleepCheck.
 */
#include "modules/ug_drum_trigger.h"

#include <algorithm>

#include "engine/audio_master.h"
#include "engine/module_registration.h"
#include "engine/ug_container.h"
#include "engine/voice_allocator.h"
#include "engine/voice_builder.h"

namespace tf {

namespace {

ModuleClassRegistration<ug_drum_trigger> ug_drum_trigger_registration("Drum Trigger");

// Pin indices follow the order ListInterface adds pins in; note codes are NoteCode's results, with
// 0 to 3 standing for the four user notes.
struct SoundPins {
    int trigger;
    int velocity;
    int note_code;
};
// Trigger and velocity pins and note code of each sound, in sound order.
constexpr SoundPins kSoundPins[ug_drum_trigger::kSounds] = {
    {5, 6, 35},   {7, 8, 38},   {9, 10, 42},  {12, 13, 56}, {14, 15, 45}, {16, 17, 47}, {18, 19, 50}, {20, 21, 39},
    {22, 23, 49}, {24, 25, 54}, {26, 27, 51}, {28, 29, 0},  {30, 31, 1},  {36, 37, 2},  {38, 39, 3}};
constexpr int kHiHatSound = 2;
constexpr int kStartDelay = 3;  // samples the trigger stays low at a note, so that a retrigger shows

}  // namespace

ug_drum_trigger::ug_drum_trigger() {
    // The trigger itself stays in voice 0; its sounds' modules make the voices.
    flags &= ~UGF_VOICE_MOD;
}

// Pins are indexed in this order. The enum puts the decay inputs at 2 to 4, so kick takes 5 and 6
// and Hi Hat Decay takes 11. The note parameters at 32 to 35 push User3 and User4 to 36 to 39,
// which are the pins kSoundPins names.
void ug_drum_trigger::ListInterface(InterfaceList& list) {
    ug_notesource::ListInterface(list);
    list.emplace_back(nullptr, "Open HH Decay", DR_IN, PT_AUDIO, "5", "", PF_VOICE_INPUT,
                      "Three different MIDI notes can trigger a hi-hat, but each one will vary the 'Hi Hat Decay' "
                      "output, which you can connect to an envelope generator");
    list.emplace_back(nullptr, "Pedal HH Decay", DR_IN, PT_AUDIO, "3.5", "", PF_VOICE_INPUT, "");
    list.emplace_back(nullptr, "Close HH Decay", DR_IN, PT_AUDIO, "2.5", "", PF_VOICE_INPUT, "");
    auto pair = [&](const char* trigger, int sound) {
        list.emplace_back(nullptr, trigger, DR_OUT, PT_AUDIO, "0", "", 0, "", &trigger_out[static_cast<std::size_t>(sound)]);
        list.emplace_back(nullptr, "Vel", DR_OUT, PT_AUDIO, "0", "", 0, "", &velocity_out[static_cast<std::size_t>(sound)]);
    };
    pair("Kick Trig", 0);
    pair("Snare Trig", 1);
    pair("Hi Hat Trig", 2);
    list.emplace_back(nullptr, "Hi Hat Decay", DR_OUT, PT_AUDIO, "0", "", 0, "", &hihat_decay_out);
    const char* names[] = {"Cow Bell Trig", "Tom1 Trig", "Tom2 Trig", "Tom3 Trig", "Clap Trig", "Crash Trig",
                           "Tamb Trig",     "Ride Trig", "User1 Trig", "User2 Trig"};
    for (int i = 0; i < 10; ++i) pair(names[i], 3 + i);
    const char* help = "Set this to the MIDI note number of the percussion you want to use";
    const char* defaults[] = {"62", "64", "70", "37"};
    const char* note_names[] = {"User1 Note #", "User2 Note #", "User3 Note #", "User4 Note #"};
    for (int i = 0; i < 4; ++i)
        list.emplace_back(&user_note[static_cast<std::size_t>(i)], note_names[i], DR_PARAMETER, PT_ENUM, defaults[i],
                          "range 0,127", 0, (i == 0 || i == 2) ? help : "");
    pair("User3 Trig", 13);
    pair("User4 Trig", 14);
}

// Tags count 1, 2, … over connected sounds only, and voices are numbered by tag: with only kick
// and snare connected, kick gets voice 1 and snare voice 2.
void ug_drum_trigger::TagDrumVoices(ug_container& container) {
    voice_tag = 0;
    std::int32_t t = 0;
    for (int s = 0; s < kSounds; ++s) {
        const SoundPins& p = kSoundPins[s];
        std::vector<ug_base*> fed;
        // Only modules in this container count; for the hi-hat sound the decay output is followed
        // too.
        for (int pin : {p.trigger, p.velocity, s == kHiHatSound ? int{kHiHatDecay} : -1}) {
            if (pin < 0) continue;
            for (UConnection* c : GetPlug(pin)->connections)
                if (c->to->owner->parent == &container) fed.push_back(c->to->owner);
        }
        // A sound that feeds nothing gets no tag, and Open then leaves its note code unmapped.
        if (fed.empty()) continue;
        ++t;
        for (ug_base* m : fed) m->TagDownstream(t);
        sounds_[static_cast<std::size_t>(s)].voice_tag = t;
    }
    Voice& first = *container.voices.front();
    // Each module tagged downstream of a sound then sends that tag upstream from itself; whatever
    // this tags moves with it in the split below.
    for (ug_base* m : first.modules) {
        if (m->voice_tag <= 0) continue;
        const std::int32_t tag = m->voice_tag;
        m->voice_tag = -1;
        m->TagUpstream(tag);
    }
    // The drum split: each tagged module leaves voice 0 for the voice of its
    // sound; each drum voice gets its voice monitor.
    const std::vector<ug_base*> modules = first.modules;
    for (ug_base* m : modules) {
        if (m->voice_tag <= 0) continue;
        m->flags |= UGF_VOICE_MOD;
        const auto v = static_cast<std::size_t>(m->voice_tag);
        // Voices are made on demand up to the tag; each takes its index as both number and note,
        // and has no release time.
        while (container.voices.size() <= v) {
            auto voice = std::make_unique<Voice>();
            voice->note_source = this;
            voice->voice_number = static_cast<std::int32_t>(container.voices.size());
            voice->note = static_cast<std::int16_t>(voice->voice_number);
            voice->release_time = 0;
            container.voices.push_back(std::move(voice));
        }
        first.modules.erase(std::find(first.modules.begin(), first.modules.end(), m));
        container.voices[v]->modules.push_back(m);
    }
    for (std::size_t v = 1; v < container.voices.size(); ++v) {
        Voice& voice = *container.voices[v];
        std::stable_sort(voice.modules.begin(), voice.modules.end(),
                         [](const ug_base* a, const ug_base* b) { return a->sort_order < b->sort_order; });
        AddVoiceMonitor(container, voice);
    }
}

// sound_of_code_ maps a code only for a sound that TagDrumVoices gave a voice; every other code
// stays -1.
void ug_drum_trigger::Open() {
    ug_notesource::Open();
    sound_of_code_.fill(-1);
    for (int s = kSounds - 1; s >= 0; --s) {
        Sound& sound = sounds_[static_cast<std::size_t>(s)];
        sound.note_code = kSoundPins[s].note_code;
        sound.trigger_pin = kSoundPins[s].trigger;
        sound.velocity_pin = kSoundPins[s].velocity;
        sound.velocity = output_ramp(4, output_ramp::LINEAR);
        sound.velocity.Init(GetPlug(sound.velocity_pin), &velocity_out[static_cast<std::size_t>(s)]);
        sound.trigger_level = 0.0f;
        sound.fill_countdown = 0;
        if (sound.voice_tag > 0) sound_of_code_[static_cast<std::size_t>(sound.note_code)] = static_cast<std::int8_t>(s);
    }
    hihat_decay_ = 0.0f;
    hihat_fill_countdown_ = 0;
    // 20 ms in samples, multiplied before dividing: 882 at 44100 Hz, 960 at 48000 Hz.
    min_trigger_samples_ = 20 * static_cast<int>(sample_rate()) / 1000;
    SetProcessFunction(&ug_base::SleepCheck);
}

void ug_drum_trigger::Resume() {
    ug_notesource::Resume();
    for (Sound& s : sounds_) s.velocity.OnResume(block_size());
}

// User notes are checked first and override the fixed mapping. Several notes fold onto one code,
// such as 35 and 36 both giving 35, and any other note from 0 to 57 is its own code.
int ug_drum_trigger::NoteCode(int note) const {
    for (int u = 0; u < 4; ++u)
        if (note == user_note[static_cast<std::size_t>(u)]) return u;
    switch (note) {
        case 36: return 35;
        case 40: return 38;
        case 41:
        case 43: return 45;
        case 44:
        case 46: return 42;
        case 48: return 47;
        case 57: return 49;
        default: return note >= 0 && note < kNoteCodes ? note : -1;
    }
}

int ug_drum_trigger::SoundOfNote(int note) const {
    const int code = NoteCode(note);
    return code < 0 ? -1 : sound_of_code_[static_cast<std::size_t>(code)];
}

void ug_drum_trigger::ProcessMidi(std::uint32_t time, std::uint32_t message) {
    const int status = static_cast<int>(message & 0xFF);
    const int kind = status & 0xF0;
    // Status is the low byte, with note and velocity in the next two. Only channel note-on and
    // note-off pass, and only when there is a parent container to start voices in.
    if (status >= 0xF0 || (kind != 0x80 && kind != 0x90) || !parent) return;
    const int channel = status & 0x0F;
    const int note = static_cast<int>((message >> 8) & 0x7F);
    const int velocity = static_cast<int>((message >> 16) & 0x7F);
    const int code = NoteCode(note);
    const int sound = code < 0 ? -1 : sound_of_code_[static_cast<std::size_t>(code)];
    if (sound < 0) return;
    // A note-on with velocity 0 ends the note as a note-off does, and the engine is handed the
    // code, not the raw note.
    if (kind == 0x80 || velocity == 0) {
        tf::VoiceNoteOff(*parent, time, channel, code, velocity);
        return;
    }
    const std::int32_t voice = sounds_[static_cast<std::size_t>(sound)].voice_tag;
    if (voice < 0) return;
    // The hi-hat decay follows the raw note: 42, 44 and 46 read the close, pedal and open decay
    // inputs, and any other note leaves the last value.
    float decay = hihat_decay_;
    if (note == 42) decay = GetValue(GetPlug(kCloseDecay));
    else if (note == 44) decay = GetValue(GetPlug(kPedalDecay));
    else if (note == 46) decay = GetValue(GetPlug(kOpenDecay));
    VoiceNoteOn(*parent, time, channel, code, velocity, voice);
    // Only a changed decay is written out: a static state plus one block of fill by process_drums.
    if (decay != hihat_decay_) {
        hihat_decay_ = decay;
        hihat_fill_countdown_ = block_size();
        GetPlug(kHiHatDecay)->TransmitState(clock, ST_STATIC);
        SetProcessFunction(&ug_drum_trigger::process_drums);
    }
}

void ug_drum_trigger::HandleEvent(ug_event* e) {
    switch (e->type) {
        case UET_VOICE_START:
            // ProcessMidi starts and ends voices by code, so the note these events carry is taken
            // as a code.
            VoiceStarted(VoiceEventChannel(e->value1), VoiceEventNote(e->value1), VoiceEventVelocity(e->value1));
            break;
        case UET_VOICE_NOTE_OFF: SoundReleased(VoiceEventNote(e->value1)); break;
        case UET_DRUM_TRIGGER_END: DrumEvent(e->value1, e->value2 != 0); break;
        case UET_VOICE_CUT:
        case UET_AFTERTOUCH:
        case UET_BEND: break;
        default: ug_notesource::HandleEvent(e); break;  // suspend, MIDI, the rest
    }
}

// fill_countdown makes process_drums write the new level for one full block after the plug turns
// static.
void ug_drum_trigger::Retrigger(int s, float level) {
    Sound& sound = sounds_[static_cast<std::size_t>(s)];
    sound.trigger_level = level;
    sound.fill_countdown = block_size();
    GetPlug(sound.trigger_pin)->TransmitState(clock, ST_STATIC);
    SetProcessFunction(&ug_drum_trigger::process_drums);
}

void ug_drum_trigger::VoiceStarted(int, int code, int velocity) {
    if (code < 0 || code >= kNoteCodes) return;
    const int s = sound_of_code_[static_cast<std::size_t>(code)];
    if (s < 0) return;
    Sound& sound = sounds_[static_cast<std::size_t>(s)];
    Retrigger(s, 0.0f);
    sound.velocity.Set(clock, static_cast<float>(velocity) / 127.0f);
    // last_start lets DrumEvent ignore an end left behind by an earlier note.
    sound.last_start = clock;
    AddEvent(clock + kStartDelay, UET_DRUM_TRIGGER_END, s, 1);
}

void ug_drum_trigger::SoundReleased(int code) {
    if (code < 0 || code >= kNoteCodes) return;
    const int s = sound_of_code_[static_cast<std::size_t>(code)];
    if (s < 0) return;
    const Sound& sound = sounds_[static_cast<std::size_t>(s)];
    // Signed distances: engine time wraps.
    std::uint32_t at = clock + kStartDelay;
    const std::uint32_t earliest = sound.last_start + static_cast<std::uint32_t>(min_trigger_samples_);
    // Example at 44100 Hz: a note released 100 samples after its start ends at start + 882 instead
    // of start + 103.
    if (static_cast<std::int32_t>(earliest - at) > 0) at = earliest;
    AddEvent(at, UET_DRUM_TRIGGER_END, s, 0);
}

// Example at 44100 Hz: a note starting at 0 and released at 100 leaves an end event at 882. A new
// note at 500 makes that end only 382 samples after its start, so the event is dropped and the new
// note's own release ends it.
void ug_drum_trigger::DrumEvent(int s, bool start) {
    if (s < 0 || s >= kSounds) return;
    const Sound& sound = sounds_[static_cast<std::size_t>(s)];
    // An end meant for an older note must not cut a newer one short.
    if (start || static_cast<std::int32_t>(clock - sound.last_start) >= min_trigger_samples_)
        Retrigger(s, start ? 1.0f : 0.0f);
}

void ug_drum_trigger::process_drums(int offset, int count) {
    bool busy = false;
    for (int s = kSounds - 1; s >= 0; --s) {
        Sound& sound = sounds_[static_cast<std::size_t>(s)];
        // Skips sounds that have no block left to fill and a ramp at rest.
        if (sound.fill_countdown <= 0 && sound.velocity.idle()) continue;
        sound.velocity.Run(clock, offset, count, block_size());
        if (sound.fill_countdown > 0) {
            std::fill_n(trigger_out[static_cast<std::size_t>(s)] + offset, count, sound.trigger_level);
            sound.fill_countdown -= count;
        }
        // The module stays on process_drums while any fill or ramp still runs, and sleeps after
        // that.
        busy = busy || sound.fill_countdown > 0 || !sound.velocity.idle();
    }
    if (hihat_fill_countdown_ > 0) {
        std::fill_n(hihat_decay_out + offset, count, hihat_decay_);
        hihat_fill_countdown_ -= count;
        busy = true;
    }
    if (!busy) SetProcessFunction(&ug_base::SleepCheck);
}

}  // namespace tf
