// libFuzzer target: the Standard MIDI File reader on arbitrary bytes, and the
// player's track cursors on the same bytes: a file that lies about a track
// length, cuts a variable-length number short or never ends a track must be
// played to its end without a read outside the bytes and with ticks that
// only go forward.

#include <cstddef>
#include <cstdint>

#include "modules/midi_file.h"
#include "modules/midi_sequence.h"

namespace {

class CountingSink : public tf::MidiSequenceSink {
public:
    void OnChannelMessage(std::uint32_t message) override {
        // Data bytes reach the output as 7-bit values.
        if (message & 0x808000u) __builtin_trap();
        ++messages;
    }
    void OnTempo(std::uint32_t usec) override {
        if (usec == 0 || usec > 0xFFFFFFu) __builtin_trap();
    }
    std::size_t messages = 0;
};

void play_with_cursors(const uint8_t* data, size_t size) {
    tf::MidiSequence sequence;
    if (sequence.Load({data, size}).status != tf::MidiSequence::LoadStatus::ok) return;
    CountingSink sink;
    for (int pass = 0; pass < 2; ++pass) {
        std::int64_t tick = 0;
        // Every call consumes at least one byte of some track, so the song
        // ends within as many calls as the file has bytes.
        for (size_t calls = 0; tick != tf::MidiSequence::kNoEvent; ++calls) {
            if (calls > size + 1) __builtin_trap();
            const std::int64_t next = sequence.PlayDue(tick, sink);
            if (next <= tick) __builtin_trap();
            tick = next;
        }
        if (sink.messages > size) __builtin_trap();
        sink.messages = 0;
        sequence.Rewind();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const tf::MidiFile m = tf::read_midi_file({data, size});
        // Times must be finite and ordered.
        double last = 0.0;
        for (const auto& e : m.events) {
            if (!(e.seconds >= last)) __builtin_trap();
            last = e.seconds;
        }
    } catch (const tf::MidiFileError&) {
    }
    play_with_cursors(data, size);
    return 0;
}
