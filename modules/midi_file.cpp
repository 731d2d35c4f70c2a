/*
 * Parses a Standard MIDI File into one tick-sorted list of channel messages with times in seconds,
 * and writes a format 0, one-track file from queued messages and tempo changes. read_midi_file
 * checks the header and time base, then walks the chunks and hands each MTrk chunk to read_track.
 * read_track appends that track's events and tempo changes and reports its end tick. The tempo
 * changes are merged into one map with running seconds, which seconds_at uses to time every event
 * and the file length. Malformed input throws MidiFileError; load_midi_file adds the path to the
 * message.
 */
#include "modules/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>

#include "modules/midi_file_bytes.h"

namespace tf {

namespace {

using midi_bytes::be16;
using midi_bytes::be32;
using midi_bytes::kMThd;
using midi_bytes::kMTrk;
// Tempo before any change, and the tick-0 entry of every tempo map read_midi_file builds.
constexpr uint32_t kDefaultTempo = 500000;  // 120 bpm

// Every error path throws, so callers never receive a partly read MidiFile.
[[noreturn]] void fail(const std::string& text) { throw MidiFileError(text); }

// Messages count tracks from 1: index 0 prints "track 1".
std::string track_text(int track) { return "track " + std::to_string(track + 1); }

// Number of data bytes after a channel status byte.
int data_bytes_for(uint8_t status) {
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte and every other kind
    // two; for example 0x93 gives kind 0x90 and 2 bytes.
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// The tick at which a track stopped, so the file's end is the latest of all tracks.
struct TrackResult {
    uint64_t end_tick = 0;
};

// Reads one track's events, appending channel messages and tempo changes.
TrackResult read_track(std::span<const uint8_t> data, int track, std::vector<MidiFileEvent>& events,
                       std::vector<MidiTempoChange>& tempos) {
    std::size_t pos = 0;
    uint64_t tick = 0;
    // Only channel status bytes set it, and the file format lets a later message reuse it.
    uint8_t running = 0;  // 0: no running status
    const std::string where = track_text(track);
    while (pos < data.size()) {
        uint32_t delta = 0;
        if (!read_variable_length(data, pos, delta))
            fail("MIDI file " + where + ": delta time is cut off or longer than four bytes");
        // Ticks are absolute sums of deltas; 64 bits keep many 28-bit deltas from wrapping.
        tick += delta;
        if (pos >= data.size()) fail("MIDI file " + where + ": ends after a delta time, the event is missing");
        const uint8_t first = data[pos];
        if (first == 0xFF) {
            // Meta event: type, length, data. Meta and sysex events cancel running status.
            ++pos;
            if (pos >= data.size()) fail("MIDI file " + where + ": meta event is cut off");
            const uint8_t type = data[pos++];
            uint32_t length = 0;
            if (!read_variable_length(data, pos, length))
                fail("MIDI file " + where + ": meta event length is cut off or longer than four bytes");
            // Compared against the remaining size so that pos + length cannot overflow.
            if (length > data.size() - pos) fail("MIDI file " + where + ": meta event runs past the end of the track");
            if (type == 0x51) {
                if (length != 3) fail("MIDI file " + where + ": tempo event does not hold three bytes");
                // Three big-endian bytes of microseconds per quarter note.
                const uint32_t usec = (uint32_t(data[pos]) << 16) | (uint32_t(data[pos + 1]) << 8) | data[pos + 2];
                if (usec == 0) fail("MIDI file " + where + ": tempo event of zero microseconds per quarter note");
                // Seconds stay 0 here and are filled in once all tracks' changes are merged.
                tempos.push_back({tick, usec, 0.0});
            }
            pos += length;
            running = 0;
            if (type == 0x2F) break;  // end of track: anything after it is not part of the track
            continue;
        }
        // Sysex (0xF0) and escape (0xF7) events have no type byte, only a length and data, which
        // are skipped.
        if (first == 0xF0 || first == 0xF7) {
            ++pos;
            uint32_t length = 0;
            if (!read_variable_length(data, pos, length))
                fail("MIDI file " + where + ": system exclusive length is cut off or longer than four bytes");
            if (length > data.size() - pos)
                fail("MIDI file " + where + ": system exclusive message runs past the end of the track");
            pos += length;
            running = 0;
            continue;
        }
        uint8_t status = 0;
        // System bytes other than 0xF0, 0xF7 and 0xFF, already handled, cannot start an event in a
        // file.
        if (first >= 0xF0) {
            char text[80];
            std::snprintf(text, sizeof text, ": status byte 0x%02X is not allowed in a file", first);
            fail("MIDI file " + where + text);
        } else if (first >= 0x80) {
            status = first;
            running = first;
            ++pos;
        } else {
            if (running == 0) fail("MIDI file " + where + ": data byte without a status byte (running status unset)");
            status = running;
        }
        const int n = data_bytes_for(status);
        if (data.size() - pos < std::size_t(n)) fail("MIDI file " + where + ": channel message is cut off");
        MidiFileEvent e;
        e.tick = tick;
        e.track = static_cast<uint16_t>(track);
        e.status = status;
        e.data1 = data[pos];
        e.data2 = n == 2 ? data[pos + 1] : 0;
        e.size = static_cast<uint8_t>(1 + n);
        // A set bit 7 here usually means running status swallowed a status byte.
        if ((e.data1 & 0x80) || (e.data2 & 0x80)) fail("MIDI file " + where + ": data byte of a channel message has bit 7 set");
        pos += std::size_t(n);
        events.push_back(e);
    }
    // The End of Track tick, or the tick of the last event when the track has none.
    return {tick};
}

}  // namespace

// Big-endian groups of seven bits, bit 7 set on all but the last; 0x81 0x00 reads as 128. At most
// four bytes (28 bits); false when the data ends first or a fifth byte would be needed. On false,
// `value` is untouched but `pos` has moved.
bool read_variable_length(std::span<const uint8_t> bytes, std::size_t& pos, uint32_t& value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= bytes.size()) return false;
        const uint8_t b = bytes[pos++];
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    return false;
}

// Groups are collected least significant first and written in reverse: 200 gives groups 0x48, 0x01
// and the bytes 0x81 0x48. Zero still writes one byte, 0x00, and bits above 28 are dropped.
void write_variable_length(std::vector<uint8_t>& out, uint32_t value) {
    value &= 0x0FFFFFFF;
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value && n < 4);
    while (n > 1) out.push_back(uint8_t(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// With an SMPTE division the time is ticks over frames per second times ticks per frame, so 25 fps
// of 40 ticks counts milliseconds.
double MidiFile::seconds_at(uint64_t tick) const {
    if (ticks_per_quarter == 0) {
        // SMPTE time base: 29 stands for the 29.97 drop-frame rate.
        const double fps = smpte_frames_per_second == 29 ? 29.97 : double(smpte_frames_per_second);
        const double per_second = fps * smpte_ticks_per_frame;
        return per_second > 0 ? double(tick) / per_second : 0.0;
    }
    // Last tempo change at or before the tick.
    auto it = std::upper_bound(tempo_map.begin(), tempo_map.end(), tick,
                               [](uint64_t t, const MidiTempoChange& c) { return t < c.tick; });
    uint64_t base_tick = 0;
    double base_seconds = 0.0;
    uint32_t usec = kDefaultTempo;
    if (it != tempo_map.begin()) {
        --it;
        base_tick = it->tick;
        base_seconds = it->seconds;
        usec = it->microseconds_per_quarter;
    }
    // For example, at 480 ticks per quarter and 500000 µs per quarter, tick 960 from a base at
    // tick 0 gives 960 × 500000 / (1e6 × 480) = 1.0 s.
    return base_seconds + double(tick - base_tick) * usec / (1e6 * ticks_per_quarter);
}

int64_t seconds_to_sample(double seconds, double sample_rate) {
    // Rounds to the nearest sample, halves away from zero: 1.5 s at 48000 Hz is sample 72000.
    return static_cast<int64_t>(std::llround(seconds * sample_rate));
}

MidiFile read_midi_file(std::span<const uint8_t> bytes) {
    // 14 bytes cover the tag, header length, format, track count and division.
    if (bytes.size() < 14 || be32(bytes, 0) != kMThd) fail("not a Standard MIDI File (no MThd header)");
    const uint32_t header_length = be32(bytes, 4);
    if (header_length < 6) fail("MIDI file header is shorter than 6 bytes");
    // Header lengths above 6 are accepted, and the extra bytes are skipped because tracks start at
    // 8 + header_length.
    if (header_length > bytes.size() - 8) fail("MIDI file header runs past the end of the file");

    MidiFile file;
    file.format = be16(bytes, 8);
    file.track_count = be16(bytes, 10);
    const uint16_t division = be16(bytes, 12);
    if (file.format == 2) fail("MIDI file format 2 (independent sequences) is not supported");
    if (file.format > 2) fail("MIDI file format " + std::to_string(file.format) + " is unknown");
    if (file.track_count == 0) fail("MIDI file declares no tracks");
    if (division & 0x8000) {
        // SMPTE: the high byte is the negative frame rate, the low byte the ticks per frame.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int per_frame = division & 0xFF;
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
            fail("MIDI file SMPTE division has an unknown frame rate (" + std::to_string(fps) + ")");
        if (per_frame == 0) fail("MIDI file SMPTE division has zero ticks per frame");
        file.smpte_frames_per_second = fps;
        file.smpte_ticks_per_frame = per_frame;
    } else {
        // Otherwise the division is ticks per quarter note, 1 to 32767.
        if (division == 0) fail("MIDI file division is zero ticks per quarter note");
        file.ticks_per_quarter = division;
    }

    std::vector<MidiTempoChange> tempos;
    std::size_t pos = 8 + std::size_t(header_length);
    int found = 0;
    // Reading stops once the declared number of tracks is found, and anything after them is
    // ignored. Non-MTrk chunks do not count toward that number.
    while (found < file.track_count && pos < bytes.size()) {
        if (bytes.size() - pos < 8) fail("MIDI file ends inside a chunk header");
        const uint32_t id = be32(bytes, pos);
        const uint32_t length = be32(bytes, pos + 4);
        pos += 8;
        if (length > bytes.size() - pos) {
            if (id == kMTrk) fail("MIDI file " + track_text(found) + " runs past the end of the file");
            fail("MIDI file chunk runs past the end of the file");
        }
        if (id == kMTrk) {
            const TrackResult r = read_track(bytes.subspan(pos, length), found, file.events, tempos);
            file.end_tick = std::max(file.end_tick, r.end_tick);
            ++found;
        }
        pos += length;  // other chunks are stepped over
    }
    // Also reached when the bytes end before the declared tracks do.
    if (found < file.track_count)
        fail("MIDI file declares " + std::to_string(file.track_count) + " tracks but holds " + std::to_string(found));

    // Tempo changes from every track form one map; a later change at the same
    // tick wins because it is placed after the earlier one.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const MidiTempoChange& a, const MidiTempoChange& b) { return a.tick < b.tick; });
    // The default tempo sits at tick 0, and a file's own tick-0 change overwrites it in the loop
    // below.
    file.tempo_map.push_back({0, kDefaultTempo, 0.0});
    for (const auto& t : tempos) {
        // Equal ticks are adjacent after the stable sort, so the last change at a tick is the one
        // kept.
        if (t.tick == file.tempo_map.back().tick)
            file.tempo_map.back().microseconds_per_quarter = t.microseconds_per_quarter;
        else
            file.tempo_map.push_back(t);
    }
    // Each entry's seconds add the span since the previous change at the previous tempo. With the
    // default tempo at 480 ticks per quarter, a change at tick 960 starts at 1.0 s. SMPTE files
    // skip this because seconds_at ignores the map for them.
    if (file.ticks_per_quarter > 0) {
        for (std::size_t i = 1; i < file.tempo_map.size(); ++i) {
            const auto& prev = file.tempo_map[i - 1];
            file.tempo_map[i].seconds = prev.seconds + double(file.tempo_map[i].tick - prev.tick) *
                                                           prev.microseconds_per_quarter /
                                                           (1e6 * file.ticks_per_quarter);
        }
    }

    // Tracks were appended in order, so a stable sort by tick keeps track order
    // and each track's own order among equal ticks.
    std::stable_sort(file.events.begin(), file.events.end(),
                     [](const MidiFileEvent& a, const MidiFileEvent& b) { return a.tick < b.tick; });
    // Valid only after the tempo map's seconds are complete.
    for (auto& e : file.events) e.seconds = file.seconds_at(e.tick);
    file.length_seconds = file.seconds_at(file.end_tick);
    return file;
}

MidiFile load_midi_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Opening and reading errors already name the path, so they are thrown outside the try below.
    if (!in) fail("cannot open MIDI file '" + path + "'");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) fail("cannot read MIDI file '" + path + "'");
    // The whole file is held in memory, so its size is capped before allocating.
    if (std::size_t(size) > kMaxMidiFileBytes) fail("MIDI file '" + path + "' is larger than 64 MiB");
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        fail("cannot read MIDI file '" + path + "'");
    try {
        // Parse errors are rethrown with the path in front, for example "song.mid: MIDI file
        // declares no tracks".
        return read_midi_file(bytes);
    } catch (const MidiFileError& e) {
        fail(path + ": " + e.what());
    }
}

// The division goes into the header unchanged and is not checked.
MidiFileWriter::MidiFileWriter(uint16_t division) : division_(division) {}

void MidiFileWriter::add_message(uint64_t tick, uint8_t status, uint8_t data1, uint8_t data2) {
    // Accepted messages pack status, data1 << 8 and data2 << 16 into one value.
    if (status < 0x80 || status >= 0xF0) return;  // only channel messages have a place in the track
    items_.push_back({tick, uint32_t(items_.size()), false, status | (uint32_t(data1) << 8) | (uint32_t(data2) << 16)});
}

void MidiFileWriter::add_tempo(uint64_t tick, uint32_t microseconds_per_quarter) {
    // Masked to the 24 bits a tempo meta event holds.
    items_.push_back({tick, uint32_t(items_.size()), true, microseconds_per_quarter & 0xFFFFFF});
}

std::vector<uint8_t> MidiFileWriter::bytes() const {
    // Sorts a copy, so bytes() stays const and can be called again. The stable sort keeps
    // insertion order among equal ticks.
    std::vector<Item> sorted = items_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.tick < b.tick; });

    std::vector<uint8_t> track;
    uint64_t last = 0;
    // Deltas beyond 28 bits are split with empty text meta events, which every reader skips.
    auto put_delta = [&](uint64_t tick) {
        // Items are sorted, so tick is never before last. A delta of 0x10000000 becomes one filler
        // at 0x0FFFFFFF, then a delta of 1.
        uint64_t delta = tick - last;
        while (delta > 0x0FFFFFFF) {
            write_variable_length(track, 0x0FFFFFFF);
            track.insert(track.end(), {0xFF, 0x01, 0x00});
            delta -= 0x0FFFFFFF;
        }
        write_variable_length(track, uint32_t(delta));
        last = tick;
    };
    for (const auto& it : sorted) {
        put_delta(it.tick);
        if (it.tempo) {
            // Set Tempo meta event: FF 51 03 and the tempo in three big-endian bytes.
            track.insert(track.end(), {0xFF, 0x51, 0x03, uint8_t(it.value >> 16), uint8_t(it.value >> 8), uint8_t(it.value)});
        } else {
            const uint8_t status = uint8_t(it.value);
            // Every message writes its own status byte, and data bytes are masked to 7 bits.
            track.push_back(status);
            track.push_back(uint8_t(it.value >> 8) & 0x7F);
            if (data_bytes_for(status) == 2) track.push_back(uint8_t(it.value >> 16) & 0x7F);
        }
    }
    // End of Track falls at end_tick_ when that is later than the last item, else right after the
    // last item with delta 0.
    put_delta(std::max(last, end_tick_));
    track.insert(track.end(), {0xFF, 0x2F, 0x00});

    // Byte by byte: GCC 12 at -O3 raises a false -Warray-bounds when a short
    // vector grows by an initializer list.
    std::vector<uint8_t> out;
    // 22 bytes: the 14-byte MThd chunk and the 8-byte MTrk header.
    out.reserve(22 + track.size());
    const auto put = [&out](std::initializer_list<uint8_t> bytes) {
        for (const uint8_t b : bytes) out.push_back(b);
    };
    // Header length 6, format 0, one track, then the division big-endian.
    put({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, uint8_t(division_ >> 8), uint8_t(division_)});
    const uint32_t n = uint32_t(track.size());
    // The length counts every byte of the track, End of Track included.
    put({'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

}  // namespace tf
