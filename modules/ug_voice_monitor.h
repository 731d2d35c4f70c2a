#pragma once
// "VoiceMonitor": watches the signals that leave one voice and, once all of
// them have stopped running for a full block and the key has been released
// for 30 samples, asks the voice's note source to suspend the voice at the
// end of that engine block.
// "Voice Combiner": an adder that sums the voices feeding it and is never
// duplicated per voice itself.

#include "engine/voice_watch.h"
#include "modules/ug_adder.h"

namespace tf {

struct Voice;

class ug_voice_monitor : public ug_adder, public voice_watch {
public:
    ug_voice_monitor();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_voice_monitor>(); }
    std::unique_ptr<ug_base> Clone() override;
    void Open() override;
    void Run(int count) override;
    void Resume() override;
    void HandleEvent(ug_event* e) override;

    void SetVoice(Voice* voice) override { voice_ = voice; }
    Voice* voice() const { return voice_; }
    bool running() const { return running_state_ != 0; }

private:
    void InputCheck();
    // Queues the voice's suspension when it has been quiet and released long enough.
    void CheckSuspend();
    Voice* voice_ = nullptr;
    int running_state_ = 2;
    std::uint32_t quiet_since_ = 0;  // when the inputs were last found not running
    bool suspend_queued_ = false;
};

class ug_voice_combiner : public ug_adder {
public:
    ug_voice_combiner();
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_voice_combiner>(); }
};

}  // namespace tf
