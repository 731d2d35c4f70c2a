/*
 * Forwards the queue's hooks to the audio master: a finished message asks for a drain; latest-wins
 * messages without room go to the master's mailbox.
 */
#include "engine/ui_to_dsp_que.h"

#include "engine/audio_master.h"

namespace tf {

void ui_to_dsp_que::OnMessageComplete() { master_.RequestDrain(); }

bool ui_to_dsp_que::SetAside(std::int32_t handle, std::int32_t tag, std::span<const std::uint8_t> payload) {
    return master_.SetAsideMessage(handle, tag, payload, published_total());
}

bool ui_to_dsp_que::HoldsSetAside(std::int32_t handle, std::int32_t tag) const {
    return master_.HoldsSetAsideMessage(handle, tag);
}

}  // namespace tf
