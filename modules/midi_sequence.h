#pragma once
// The track cursors of a Standard MIDI File being played: the file's chunks
// are found once, then every track is read event by event as the song's tick
// advances, with running status, system exclusive and meta events stepped
// over. Nothing is decoded up front, so playing costs no memory beyond the
// file and one cursor per track.
//
// Every read is bounded by its track's end and the track's end by the data:
// a file that lies about a chunk length, cuts a variable-length number short
// or never ends a track only ends that track early. No operation allocates
// after Load.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace tf {

// Receives what the tracks play, in track order within a tick.
class MidiSequenceSink {
public:
    virtual ~MidiSequenceSink() = default;
    // A channel message packed as status | data1 << 8 | data2 << 16.
    virtual void OnChannelMessage(std::uint32_t message) = 0;
    // A Set Tempo meta event, in microseconds per quarter note.
    virtual void OnTempo(std::uint32_t microseconds_per_quarter) = 0;
};

class MidiSequence {
public:
    static constexpr int kMaxTracks = 50;
    static constexpr std::int64_t kNoEvent = std::numeric_limits<std::int64_t>::max();

    enum class LoadStatus {
        ok,
        not_a_midi_file,  // no "MThd" at the start, or a header cut short
        no_time_base,     // a division of 0 ticks per quarter note
    };
    struct LoadResult {
        LoadStatus status = LoadStatus::ok;
        int unknown_chunks = 0;  // chunks other than "MTrk" stepped over
        int missing_tracks = 0;  // declared tracks the data does not hold
        int dropped_tracks = 0;  // declared tracks beyond kMaxTracks
    };

    // Finds the tracks of `bytes` and rewinds. The bytes are not copied: the
    // caller keeps them alive and unchanged while the sequence is used.
    LoadResult Load(std::span<const std::uint8_t> bytes);
    // Forgets the file.
    void Clear();

    // Every track back to its first event; running status forgotten.
    void Rewind();
    // Plays, track by track, every event due at or before `tick`, and returns
    // the tick of the earliest event still to come (kNoEvent when every track
    // has ended). Ticks never go backwards between Rewinds.
    std::int64_t PlayDue(std::int64_t tick, MidiSequenceSink& sink);

    int track_count() const { return track_count_; }
    // The header's division word: ticks per quarter note below 0x8000.
    int division() const { return division_; }
    // With the high bit set the division is a time base instead: frames per
    // second (its high byte, negated) times ticks per frame (its low byte);
    // 0 for a metrical division. 29 frames stand for 29.97.
    double ticks_per_second() const;
    bool loaded() const { return track_count_ > 0 || division_ > 0; }

private:
    struct TrackCursor {
        std::size_t start = 0;
        std::size_t end = 0;
        std::size_t pos = 0;
        std::uint8_t running_kind = 0;  // 0: no running status
        std::uint8_t running_channel = 0;
        std::int64_t next_tick = kNoEvent;
    };

    // Adds the delta time at the cursor to its next tick; ends the track when
    // the delta is cut off.
    void ReadDelta(TrackCursor& track);
    // Plays the event at the cursor; ends the track on a cut-off event or an
    // End of Track meta event.
    void PlayOne(TrackCursor& track, MidiSequenceSink& sink);
    bool ReadLength(const TrackCursor& track, std::size_t& pos, std::uint32_t& value) const;
    static void End(TrackCursor& track) {
        track.pos = track.end;
        track.next_tick = kNoEvent;
    }

    std::span<const std::uint8_t> bytes_;
    int track_count_ = 0;
    int division_ = 0;
    std::array<TrackCursor, kMaxTracks> tracks_{};
};

}  // namespace tf
