#pragma once
// "KeyBoard": the panel keyboard's keys, reaching the engine as notifications
// (3 key down, 4 key up, with the key number), go out as note-ons of velocity
// 90 and note-offs of velocity 64 on the chosen channel.

#include <array>
#include <cstdint>

#include "engine/midi_io.h"
#include "engine/ug_base.h"

namespace tf {

class ug_midi_keyboard : public ug_base {
public:
    static constexpr int kKeyDown = 3;
    static constexpr int kKeyUp = 4;
    // Keys pressed within one block beyond this are dropped (and counted).
    static constexpr std::size_t kPendingCapacity = 256;

    std::unique_ptr<ug_base> Create() override { return std::make_unique<ug_midi_keyboard>(); }
    void ListInterface(InterfaceList& list) override;
    void Open() override;
    // Audio thread (the notify ring is drained there).
    void OnUiNotify(int code, std::int32_t value) override;

    std::uint32_t dropped() const { return dropped_; }

    std::int16_t channel = 0;
    midi_output midi_out;

private:
    void process_send(int offset, int count);

    std::array<std::uint32_t, kPendingCapacity> pending_{};
    std::size_t pending_count_ = 0;
    std::uint32_t dropped_ = 0;
};

}  // namespace tf
