#pragma once
// "Drum Trigger": a note source that turns General MIDI drum notes into a
// trigger and a velocity voltage per drum sound. The modules fed by each
// sound's outputs form a voice of their own (the drum split), so each drum
// plays on its own voice and is suspended when silent.
//
// A drum note gives, on its voice, a trigger that is low for 3 samples, then
// high (10 V) until 3 samples after the note-off but at least 20 ms, and a
// velocity output that ramps to velocity / 127 over 4 samples.

#include <array>
#include <cstdint>

#include "engine/ug_notesource.h"
#include "modules/output_ramp.h"

namespace tf {

class ug_drum_trigger : public ug_notesource {
public:
    static constexpr int kSounds = 15;
    static constexpr int kNoteCodes = 58;
    enum { kOpenDecay = 2, kPedalDecay = 3, kCloseDecay = 4, kHiHatDecay = 11, kUser1Note = 32 };

    ug_drum_trigger();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_drum_trigger>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void Resume() override;
    void HandleEvent(ug_event* e) override;
    void ProcessMidi(std::uint32_t time, std::uint32_t message) override;

    bool MakesVoicesUpFront() override { return false; }
    bool TagsDrumVoices() override { return true; }
    // Build time: tags the modules each sound's outputs feed with the sound's
    // voice, then makes the tagged modules voice modules.
    void TagDrumVoices(ug_container& container) override;

    // The sound a MIDI note plays (its note code's sound), or -1.
    int SoundOfNote(int note) const;
    // The note code of a MIDI note, or -1 for none.
    int NoteCode(int note) const;
    std::int32_t sound_voice(int sound) const { return sounds_[static_cast<std::size_t>(sound)].voice_tag; }
    int min_trigger_samples() const { return min_trigger_samples_; }

    std::array<std::int16_t, 4> user_note{62, 64, 70, 37};
    std::array<float*, kSounds> trigger_out{};
    std::array<float*, kSounds> velocity_out{};
    float* hihat_decay_out = nullptr;

private:
    struct Sound {
        int note_code = 0;
        int trigger_pin = 0;
        int velocity_pin = 0;
        std::int32_t voice_tag = -1;
        float trigger_level = 0.0f;
        std::uint32_t last_start = 0;
        int fill_countdown = 0;
        output_ramp velocity{4, output_ramp::LINEAR};
    };

    void process_drums(int offset, int count);
    void VoiceStarted(int channel, int code, int velocity);
    void SoundReleased(int code);
    void DrumEvent(int sound, bool start);
    void Retrigger(int sound, float level);

    std::array<Sound, kSounds> sounds_{};
    std::array<std::int8_t, kNoteCodes> sound_of_code_{};
    float hihat_decay_ = 0.0f;
    int hihat_fill_countdown_ = 0;
    int min_trigger_samples_ = 882;
};

}  // namespace tf
