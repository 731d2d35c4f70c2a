#pragma once
// The question a host asks a Tessaform plug-in, once resumed (effMainsChanged
// 1), whether its sound engine runs: effVendorSpecific with the index and
// value below. A patch whose engine cannot be built (a feedback path, note
// sources sharing a voice) leaves the plug-in loaded but silent; an offline
// host can then fail instead of writing silence. Any other plug-in answers 0,
// as it does to every vendor-specific call it does not know.

#include <cstdint>

namespace tf {

// The four letters "TfEn" and "Stat".
inline constexpr std::int32_t kEngineStateQueryIndex = 0x5466456E;
inline constexpr std::intptr_t kEngineStateQueryValue = 0x53746174;

enum class EngineStateAnswer : std::intptr_t {
    unknown = 0,  // not a Tessaform plug-in
    running = 1,
    stopped = 2,
};

}  // namespace tf
