#include "modules/midi_sequence.h"

#include <algorithm>

#include "modules/midi_file_bytes.h"

namespace tf {

namespace {

using midi_bytes::be16;
using midi_bytes::be32;
using midi_bytes::kMThd;
using midi_bytes::kMTrk;

constexpr std::size_t kHeaderBytes = 14;  // "MThd", length, format, tracks, division
constexpr std::uint8_t kEndOfTrack = 0x2F;
constexpr std::uint8_t kSetTempo = 0x51;

}  // namespace

MidiSequence::LoadResult MidiSequence::Load(std::span<const std::uint8_t> bytes) {
    Clear();
    LoadResult result;
    if (bytes.size() < kHeaderBytes || be32(bytes, 0) != kMThd) {
        result.status = LoadStatus::not_a_midi_file;
        return result;
    }
    const int declared = be16(bytes, 10);
    const int division = be16(bytes, 12);
    if (division == 0) {
        result.status = LoadStatus::no_time_base;
        return result;
    }
    bytes_ = bytes;
    division_ = division;
    const int wanted = std::min(declared, kMaxTracks);
    result.dropped_tracks = declared - wanted;
    // Chunks are stepped over by their stated lengths; 64-bit sums so that a
    // length near 4 GiB cannot wrap back into the data.
    std::uint64_t pos = 8 + std::uint64_t(be32(bytes, 4));
    while (track_count_ < wanted && pos + 8 <= bytes.size()) {
        const std::uint32_t id = be32(bytes, static_cast<std::size_t>(pos));
        const std::uint64_t start = pos + 8;
        const std::uint64_t stated_end = start + be32(bytes, static_cast<std::size_t>(pos) + 4);
        if (id == kMTrk) {
            TrackCursor& track = tracks_[static_cast<std::size_t>(track_count_++)];
            track.start = static_cast<std::size_t>(start);
            track.end = static_cast<std::size_t>(std::min<std::uint64_t>(stated_end, bytes.size()));
        } else {
            ++result.unknown_chunks;
        }
        pos = stated_end;
    }
    result.missing_tracks = wanted - track_count_;
    Rewind();
    return result;
}

double MidiSequence::ticks_per_second() const {
    if (!(division_ & 0x8000)) return 0.0;
    const int frames = -static_cast<int>(static_cast<std::int8_t>(division_ >> 8));
    const double fps = frames == 29 ? 30000.0 / 1001.0 : static_cast<double>(frames);
    return fps * (division_ & 0xFF);
}

void MidiSequence::Clear() {
    bytes_ = {};
    track_count_ = 0;
    division_ = 0;
    tracks_ = {};
}

void MidiSequence::Rewind() {
    for (int i = 0; i < track_count_; ++i) {
        TrackCursor& track = tracks_[static_cast<std::size_t>(i)];
        track.pos = track.start;
        track.running_kind = 0;
        track.running_channel = 0;
        track.next_tick = 0;
        if (track.pos < track.end) ReadDelta(track);
        else End(track);
    }
}

std::int64_t MidiSequence::PlayDue(std::int64_t tick, MidiSequenceSink& sink) {
    std::int64_t next = kNoEvent;
    for (int i = 0; i < track_count_; ++i) {
        TrackCursor& track = tracks_[static_cast<std::size_t>(i)];
        // Each pass consumes at least one byte, so a track ends within its length.
        while (track.pos < track.end && track.next_tick <= tick) {
            PlayOne(track, sink);
            if (track.pos < track.end) ReadDelta(track);
            else End(track);
        }
        next = std::min(next, track.next_tick);
    }
    return next;
}

bool MidiSequence::ReadLength(const TrackCursor& track, std::size_t& pos, std::uint32_t& value) const {
    // Seven bits a byte, most significant first, bit 7 set on all but the
    // last; at most four bytes.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= track.end) return false;
        const std::uint8_t b = bytes_[pos++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    return false;
}

void MidiSequence::ReadDelta(TrackCursor& track) {
    std::uint32_t delta = 0;
    // A delta time with no event after it ends the track too.
    if (!ReadLength(track, track.pos, delta) || track.pos >= track.end) return End(track);
    track.next_tick += delta;
}

void MidiSequence::PlayOne(TrackCursor& track, MidiSequenceSink& sink) {
    std::size_t pos = track.pos;
    const std::uint8_t first = bytes_[pos++];
    if (first == 0xF0 || first == 0xF7 || first == 0xFF) {
        // System exclusive and meta events are stepped over and cancel running status.
        std::uint8_t type = 0;
        if (first == 0xFF) {
            if (pos >= track.end) return End(track);
            type = bytes_[pos++];
        }
        std::uint32_t length = 0;
        if (!ReadLength(track, pos, length) || length > track.end - pos) return End(track);
        if (first == 0xFF && type == kEndOfTrack) return End(track);
        if (first == 0xFF && type == kSetTempo && length >= 3) {
            const std::uint32_t usec =
                (std::uint32_t(bytes_[pos]) << 16) | (std::uint32_t(bytes_[pos + 1]) << 8) | bytes_[pos + 2];
            if (usec > 0) sink.OnTempo(usec);
        }
        track.pos = pos + length;
        track.running_kind = 0;
        return;
    }
    if (first >= 0x80) {
        track.running_kind = first & 0xF0;
        track.running_channel = first & 0x0F;
    } else if (track.running_kind == 0) {
        // A data byte with no status to run on says nothing: it is stepped over.
        track.pos = pos;
        return;
    } else {
        --pos;  // the byte is the first data byte of a running-status message
    }
    const std::size_t data_bytes = (track.running_kind == 0xC0 || track.running_kind == 0xD0) ? 1 : 2;
    if (track.end - pos < data_bytes) return End(track);
    const std::uint32_t d1 = bytes_[pos] & 0x7Fu;
    const std::uint32_t d2 = data_bytes == 2 ? bytes_[pos + 1] & 0x7Fu : 0u;
    track.pos = pos + data_bytes;
    sink.OnChannelMessage(std::uint32_t(track.running_kind | track.running_channel) | d1 << 8 | d2 << 16);
}

}  // namespace tf
