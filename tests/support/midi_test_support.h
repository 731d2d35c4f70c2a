#pragma once
// Helpers for the MIDI module tests: Standard MIDI Files built byte by byte
// (so that a test can write running status, meta events and lies about
// lengths), a module that keeps every MIDI message with its sample, and a
// scratch folder.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/midi_io.h"
#include "engine/ug_base.h"
#include "tests/support/temp_folder.h"

namespace tf::testing {

using Bytes = std::vector<std::uint8_t>;

// A short MIDI message packed as the engine's queues carry it.
inline std::uint32_t Msg(int status, int d1, int d2 = 0) {
    return static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(d1) << 8 |
           static_cast<std::uint32_t>(d2) << 16;
}

inline void append_be(Bytes& out, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void append_vlq(Bytes& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int g = 0;
    do {
        groups[g++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (g--) out.push_back(static_cast<std::uint8_t>(groups[g] | (g ? 0x80 : 0)));
}

// A track's events written as raw bytes: delta, then exactly the bytes given.
struct TrackBytes {
    Bytes data;
    TrackBytes& event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        append_vlq(data, delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    TrackBytes& tempo(std::uint32_t delta, std::uint32_t usec) {
        return event(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(usec >> 16),
                             static_cast<std::uint8_t>(usec >> 8), static_cast<std::uint8_t>(usec)});
    }
    TrackBytes& end(std::uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
};

// "MThd" with the given declared track count and division, then the chunks.
inline Bytes smf(int format, int declared_tracks, int division, const std::vector<TrackBytes>& tracks) {
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    append_be(out, static_cast<std::uint32_t>(format), 2);
    append_be(out, static_cast<std::uint32_t>(declared_tracks), 2);
    append_be(out, static_cast<std::uint32_t>(division), 2);
    for (const TrackBytes& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        append_be(out, static_cast<std::uint32_t>(t.data.size()), 4);
        out.insert(out.end(), t.data.begin(), t.data.end());
    }
    return out;
}

inline Bytes smf(int division, const std::vector<TrackBytes>& tracks) {
    return smf(tracks.size() > 1 ? 1 : 0, static_cast<int>(tracks.size()), division, tracks);
}

struct TimedMessage {
    std::uint32_t time;
    std::uint32_t message;
    bool operator==(const TimedMessage&) const = default;
};

// Keeps every MIDI message reaching input 0 with its time; computes nothing,
// so hours of music cost only the messages.
class MidiSink : public ug_base {
public:
    std::unique_ptr<ug_base> Create() override { return std::make_unique<MidiSink>(); }
    void ListInterface(InterfaceList& list) override {
        list.emplace_back(&midi_in, "MIDI In", DR_IN, PT_MIDI, "", "", 0, "");
    }
    void Open() override {
        SetProcessFunction(&ug_base::SleepCheck);
        ug_base::Open();
    }
    void HandleEvent(ug_event* e) override {
        if (e->type == UET_MIDI) received.push_back({e->time, static_cast<std::uint32_t>(e->value1)});
        else ug_base::HandleEvent(e);
    }
    // The messages whose status byte is `status` (or whose kind is, for channel messages when `by_kind`).
    std::vector<TimedMessage> with_status(std::uint32_t status, bool by_kind = false) const {
        std::vector<TimedMessage> out;
        for (const auto& m : received)
            if ((by_kind ? (m.message & 0xF0) : (m.message & 0xFF)) == status) out.push_back(m);
        return out;
    }
    midi_input midi_in;
    std::vector<TimedMessage> received;
};


}  // namespace tf::testing
