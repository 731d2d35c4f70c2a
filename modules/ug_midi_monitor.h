#pragma once
// "MIDI Monitor": prints one line for every message reaching it into the text
// window of its panel module. Lines travel to the editor through the
// engine-to-editor queue, so the audio thread neither locks nor allocates;
// when the queue is full a line is dropped.

#include <cstdint>
#include <string_view>

#include "engine/midi_io.h"
#include "engine/ug_base.h"

namespace tf {

class ug_midi_monitor : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_monitor>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    void HandleEvent(ug_event* e) override;

    midi_input midi_in;

private:
    // Sends `text` to the window; false when there is no window or no room.
    bool Print(std::string_view text);

    std::int32_t window_handle_ = 0;  // 0: no window to print to
};

}  // namespace tf
