// The track cursors the MIDI player reads files with: running status, meta
// and system exclusive events stepped over, tracks merged in tick order, and
// files that lie about their lengths read without leaving their bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modules/midi_sequence.h"
#include "tests/support/midi_test_support.h"

namespace tf {
namespace {

using testing::Bytes;
using testing::smf;
using testing::TrackBytes;

// One played callback: tempo entries have message 0 and carry the microseconds per quarter note in
// tempo.
struct Played {
    std::int64_t tick;
    std::uint32_t message;  // 0 for a tempo
    std::uint32_t tempo = 0;
    bool operator==(const Played&) const = default;
};

class CollectingSink : public MidiSequenceSink {
public:
    // Stamps each callback with the tick that PlayAll set before calling PlayDue, because the
    // callbacks themselves carry no time.
    void OnChannelMessage(std::uint32_t message) override { played.push_back({tick, message}); }
    void OnTempo(std::uint32_t usec) override { played.push_back({tick, 0, usec}); }
    std::int64_t tick = 0;
    std::vector<Played> played;
};

using testing::Msg;

// Plays the whole sequence tick after due tick; fails the test on a tick
// that does not advance. `bytes` is copied to a buffer of exactly its size so
// that the sanitizer build sees any read past it.
std::vector<Played> PlayAll(const Bytes& file, MidiSequence::LoadResult* result = nullptr) {
    const auto exact = std::make_unique<std::uint8_t[]>(file.size());
    std::copy(file.begin(), file.end(), exact.get());
    MidiSequence sequence;
    const auto r = sequence.Load({exact.get(), file.size()});
    if (result) *result = r;
    CollectingSink sink;
    // A refused file plays nothing, so callers see an empty list and check the status through
    // result.
    if (r.status != MidiSequence::LoadStatus::ok) return sink.played;
    std::int64_t next = 0;
    // PlayDue plays every event due at the given tick and returns the tick of the next one, or
    // kNoEvent once all tracks are done. The step cap stops a cursor that never advances from
    // hanging the test.
    for (int steps = 0; next != MidiSequence::kNoEvent; ++steps) {
        EXPECT_LT(steps, 100000) << "no progress";
        if (steps >= 100000) break;
        sink.tick = next;
        const std::int64_t after = sequence.PlayDue(next, sink);
        EXPECT_GT(after, next);
        next = after;
    }
    return sink.played;
}

TEST(MidiSequence, RunningStatusCarriesTheKindAndChannelOfTheLastStatusByte) {
    TrackBytes t;
    // Ticks build up from the deltas to 0, 10, 15, 15, 18 and 19; each event without a status byte
    // borrows the last one, including the program change with its single data byte.
    t.event(0, {0x91, 60, 100}).event(10, {62, 90}).event(5, {0x81, 60, 0}).event(0, {62, 0});
    t.event(3, {0xC2, 5}).event(1, {7}).end();
    const std::vector<Played> expected = {{0, Msg(0x91, 60, 100)}, {10, Msg(0x91, 62, 90)},
                                          {15, Msg(0x81, 60, 0)},  {15, Msg(0x81, 62, 0)},
                                          {18, Msg(0xC2, 5)},      {19, Msg(0xC2, 7)}};
    EXPECT_EQ(PlayAll(smf(96, {t})), expected);
}

TEST(MidiSequence, MetaAndSystemExclusiveEventsAreSteppedOverAndReportTempos) {
    TrackBytes t;
    // Only the first tempo, 400000 µs, is reported. The name meta, both system exclusive forms and
    // the zero tempo at tick 6 produce nothing, which leaves the notes at ticks 4 and 8.
    t.event(0, {0xFF, 0x03, 4, 'N', 'a', 'm', 'e'}).tempo(0, 400000);
    t.event(4, {0xF0, 3, 0x7E, 0x7F, 0xF7}).event(0, {0x90, 64, 1});
    t.event(2, {0xFF, 0x51, 0x03, 0, 0, 0});  // a tempo of zero says nothing
    t.event(2, {0xF7, 1, 0x55}).event(0, {0x80, 64, 0}).end(8);
    const std::vector<Played> expected = {{0, 0, 400000}, {4, Msg(0x90, 64, 1)}, {8, Msg(0x80, 64, 0)}};
    EXPECT_EQ(PlayAll(smf(96, {t})), expected);
}

TEST(MidiSequence, TracksMergeInTickOrderAndTrackOrderWithinATick) {
    TrackBytes a, b;
    // Track a lands at ticks 0, 10 and 20 and track b at 5, 10 and 110; at tick 10 track a's event
    // comes first because a is the earlier track.
    a.tempo(0, 500000).event(10, {0x90, 1, 1}).event(10, {0x90, 3, 3}).end();
    b.event(5, {0x91, 2, 2}).event(5, {0x91, 4, 4}).event(100, {0x91, 5, 5}).end();
    const std::vector<Played> expected = {{0, 0, 500000},        {5, Msg(0x91, 2, 2)},  {10, Msg(0x90, 1, 1)},
                                          {10, Msg(0x91, 4, 4)}, {20, Msg(0x90, 3, 3)}, {110, Msg(0x91, 5, 5)}};
    EXPECT_EQ(PlayAll(smf(480, {a, b})), expected);
}

TEST(MidiSequence, AnEndOfTrackEventEndsTheTrackEvenWithBytesAfterIt) {
    TrackBytes t;
    // The note at tick 4 that follows the end-of-track event is never played.
    t.event(0, {0x90, 60, 1}).end(4).event(0, {0x90, 61, 1});
    const std::vector<Played> expected = {{0, Msg(0x90, 60, 1)}};
    EXPECT_EQ(PlayAll(smf(96, {t})), expected);
}

TEST(MidiSequence, ChunksOtherThanTracksAreSkippedAndCounted) {
    TrackBytes t;
    t.event(3, {0x90, 60, 1}).end();
    // A header that declares one track and holds none, then an unknown 'XYZW' chunk of two bytes,
    // then the track chunk taken from a second file past its 14-byte header; the track is still
    // found after the skipped chunk.
    Bytes file = smf(0, 1, 96, {});
    file.insert(file.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 0xAA, 0xBB});
    const Bytes track = smf(0, 1, 96, {t});
    file.insert(file.end(), track.begin() + 14, track.end());
    MidiSequence::LoadResult r;
    const std::vector<Played> expected = {{3, Msg(0x90, 60, 1)}};
    EXPECT_EQ(PlayAll(file, &r), expected);
    EXPECT_EQ(r.unknown_chunks, 1);
    EXPECT_EQ(r.missing_tracks, 0);
}

TEST(MidiSequence, AtMostFiftyTracksArePlayed) {
    // Track i holds one note of key i at tick i, so the 50th played event, from track 49, shows
    // which tracks were kept.
    std::vector<TrackBytes> tracks(52);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        tracks[i].event(static_cast<std::uint32_t>(i), {0x90, static_cast<std::uint8_t>(i), 1}).end();
    MidiSequence::LoadResult r;
    const auto played = PlayAll(smf(96, tracks), &r);
    ASSERT_EQ(played.size(), 50u);
    EXPECT_EQ(played.back(), (Played{49, Msg(0x90, 49, 1)}));
    EXPECT_EQ(r.dropped_tracks, 2);
}

TEST(MidiSequence, HeadersThatCannotBePlayedAreRefused) {
    // A RIFF magic fails as not MIDI, and so does a header whose six data bytes are cut to five;
    // division 0 parses but has no time base.
    const struct {
        const char* name;
        Bytes file;
        MidiSequence::LoadStatus status;
    } cases[] = {
        {"empty", {}, MidiSequence::LoadStatus::not_a_midi_file},
        {"RIFF", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, MidiSequence::LoadStatus::not_a_midi_file},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0}, MidiSequence::LoadStatus::not_a_midi_file},
        {"division 0", smf(0, 1, 0, {TrackBytes{}}), MidiSequence::LoadStatus::no_time_base},
    };
    for (const auto& c : cases) {
        MidiSequence::LoadResult r;
        EXPECT_TRUE(PlayAll(c.file, &r).empty()) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
    }
}

// Files that lie: each plays what its bytes hold and ends, never reading past
// them (the sanitizer build checks the reads; PlayAll checks progress).
TEST(MidiSequence, FilesThatLieAboutTheirLengthsEndTheirTracksEarly) {
    // Builds a file whose header declares one track, followed by a track chunk whose stated length
    // can differ from the bytes that follow.
    auto with_track = [](Bytes track_data, std::uint32_t stated_length) {
        Bytes file = smf(0, 1, 96, {});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        testing::append_be(file, stated_length, 4);
        file.insert(file.end(), track_data.begin(), track_data.end());
        return file;
    };
    const Bytes note = {0x00, 0x90, 60, 100};
    // The expected count is the number of notes whose bytes are whole: one in most cases, both
    // when only the end-of-track event is missing, and none when the header's stated length runs
    // past the file. Every file still loads as ok.
    const struct {
        const char* name;
        Bytes file;
        std::size_t played;
    } cases[] = {
        {"track length past the end", with_track(note, 1000), 1},
        {"track length of 4 GiB", with_track(note, 0xFFFFFFFF), 1},
        {"delta cut off", with_track({0x00, 0x90, 60, 100, 0x81, 0x80}, 6), 1},
        {"delta with no event after it", with_track({0x00, 0x90, 60, 100, 0x68}, 5), 1},
        {"delta of five bytes", with_track({0x00, 0x90, 60, 100, 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 1, 1}, 12), 1},
        {"note cut off", with_track({0x00, 0x90, 60, 100, 0x00, 0x90, 61}, 7), 1},
        {"meta length past the end", with_track({0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x7F, 'a'}, 9), 1},
        {"meta type missing", with_track({0x00, 0x90, 60, 100, 0x00, 0xFF}, 6), 1},
        {"sysex length cut off", with_track({0x00, 0x90, 60, 100, 0x00, 0xF0, 0x81}, 7), 1},
        {"data byte with no status", with_track({0x00, 0x40, 0x00, 0x90, 60, 100}, 6), 1},
        {"no end of track", with_track({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}, 8), 2},
        {"header length past the end", [] {
             Bytes f = smf(0, 1, 96, {TrackBytes{}.event(0, {0x90, 1, 1})});
             // Byte 7 is the low byte of the header chunk's length, which becomes 255 and runs far
             // past the end of the file.
             f[7] = 0xFF;
             return f;
         }(), 0},
        {"declares more tracks than it holds", smf(1, 5, 96, {TrackBytes{}.event(0, {0x90, 1, 1})}), 1},
    };
    for (const auto& c : cases) {
        MidiSequence::LoadResult r;
        EXPECT_EQ(PlayAll(c.file, &r).size(), c.played) << c.name;
        EXPECT_EQ(r.status, MidiSequence::LoadStatus::ok) << c.name;
    }
}

TEST(MidiSequence, ADivisionWithItsHighBitSetIsATimeBase) {
    // 0xE728 is 25 frames of 40 ticks (1000 per second), 0xE250 is 30 frames of 80 (2400), 0xE304
    // is the 29.97 drop-frame rate at 4 ticks, and 0xE700 has zero ticks per frame. Divisions with
    // the high bit clear are metrical and report 0.
    const struct {
        int division;
        double ticks_per_second;
    } cases[] = {{96, 0.0}, {0x7FFF, 0.0}, {0xE728, 1000.0}, {0xE250, 2400.0}, {0xE304, 4 * 30000.0 / 1001.0},
                 {0xE700, 0.0}};
    for (const auto& c : cases) {
        MidiSequence sequence;
        ASSERT_EQ(sequence.Load(smf(0, 1, c.division, {TrackBytes{}.end()})).status, MidiSequence::LoadStatus::ok);
        EXPECT_DOUBLE_EQ(sequence.ticks_per_second(), c.ticks_per_second) << std::hex << c.division;
    }
}

TEST(MidiSequence, RewindPlaysTheSameEventsAgainFromTickZero) {
    TrackBytes t;
    // Running status makes the second event a note-on of velocity 0, and it is delivered as such.
    // Each pass must return tick 7 and then kNoEvent, which shows that Rewind takes the cursor
    // back to tick 0.
    t.event(0, {0x90, 60, 1}).event(7, {60, 0}).end();
    const Bytes file = smf(96, {t});
    MidiSequence sequence;
    ASSERT_EQ(sequence.Load(file).status, MidiSequence::LoadStatus::ok);
    for (int pass = 0; pass < 2; ++pass) {
        CollectingSink sink;
        EXPECT_EQ(sequence.PlayDue(0, sink), 7);
        EXPECT_EQ(sequence.PlayDue(7, sink), MidiSequence::kNoEvent);
        EXPECT_EQ(sink.played.size(), 2u) << pass;
        EXPECT_EQ(sink.played[1].message, Msg(0x90, 60, 0)) << pass;
        sequence.Rewind();
    }
}

}  // namespace
}  // namespace tf
