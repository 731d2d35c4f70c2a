/*
 * Writes and reads the `sequencer` block that holds a step or drum sequencer's patterns, song list
 * and play settings. Writing compares the store with a fresh sequencer of the same kind from
 * fresh_of, and emits only the settings and patterns that differ. Reading applies each child
 * statement in order onto the given store, so a later statement overrides an earlier one. Step
 * sequencers hold note/velocity steps and drum sequencers hold instrument bit masks; each pattern
 * routine picks the form by a dynamic_cast on the store. Numbers go through parse_int, which
 * throws PatchTextError on bad input.
 */
#include "document/patch_text_sequencer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/patch_text.h"
#include "document/pattern_sequencer.h"

namespace tf {

namespace {

TextToken word(std::string text) { return {std::move(text), false, false}; }

TextStatement statement(std::vector<TextToken> tokens) {
    TextStatement st;
    st.tokens = std::move(tokens);
    return st;
}

// The shortest text that reads back as the same float.
std::string float_text(float v) {
    char text[32];
    // Tries 6 to 9 significant digits and keeps the first text that strtof reads back as exactly
    // v. The loop stops at 9 digits in any case, which is enough for every finite float. For 0.1f,
    // 6 digits already give "0.1".
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    return text;
}

std::int32_t parse_int(const TextStatement& st, const std::string& w) {
    try {
        std::size_t used = 0;
        const long long v = std::stoll(w, &used, 0);
        // Accepts both the signed and unsigned 32-bit ranges and keeps the bits, so "0xFFFFFFFF"
        // reads as -1. Base 0 also accepts hex and octal prefixes.
        if (used == w.size() && v >= INT32_MIN && v <= UINT32_MAX)
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    } catch (...) {
    }
    throw PatchTextError(st.line, "'" + w + "' is not a number");
}

std::unique_ptr<CPattSeq> fresh_of(const CPattSeq& seq) {
    if (seq.sequencer_kind == CPattSeq::KIND_DRUM) return std::make_unique<CDrumSeq>();
    return std::make_unique<CStepSeq2>();
}

// --- Steps as words -----------------------------------------------------------

std::string step_text(const SeqStep& s) {
    std::string t = std::to_string(s.note) + "/" + std::to_string(s.velocity);
    // Fields are positional, so a later field that must be written forces every earlier optional
    // field out too, even at its default value.
    const SeqStep plain;
    if (s.modulation != plain.modulation || s.third != plain.third || s.slide)
        t += "/" + std::to_string(s.modulation);
    if (s.third != plain.third || s.slide) t += "/" + std::to_string(s.third);
    if (s.slide) t += "/slide";
    return t;
}

SeqStep parse_step(const TextStatement& st, const std::string& w) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at = w.find('/'); ; at = w.find('/', from)) {
        parts.push_back(w.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // Splitting keeps empty parts, so "48/100/" has three parts and then fails in parse_int on the
    // empty one.
    if (parts.size() < 2 || parts.size() > 5)
        throw PatchTextError(st.line, "a step is NOTE/VELOCITY[/MODULATION[/THIRD[/slide]]], not '" + w + "'");
    SeqStep s;
    s.note = parse_int(st, parts[0]);
    s.velocity = parse_int(st, parts[1]);
    if (parts.size() > 2) s.modulation = parse_int(st, parts[2]);
    if (parts.size() > 3) s.third = parse_int(st, parts[3]);
    if (parts.size() > 4) {
        if (parts[4] != "slide") throw PatchTextError(st.line, "a step ends in 'slide' or nothing, not '" + w + "'");
        s.slide = true;
    }
    return s;
}

std::string mask_text(std::int32_t mask) {
    const auto& table = CDrumSeq::instruments();
    std::string t;
    auto bits = static_cast<std::uint32_t>(mask);
    for (int k = 0; k < CDrumSeq::INSTRUMENT_COUNT; ++k) {
        // Each set bit below INSTRUMENT_COUNT becomes its label and is cleared. Any bits left over
        // are written once as a hex number, which parse_mask reads back through parse_int.
        if (!(bits & (1u << k))) continue;
        if (!t.empty()) t += "+";
        t += table[static_cast<std::size_t>(k)].short_label;
        bits &= ~(1u << k);
    }
    if (bits) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", bits);
        if (!t.empty()) t += "+";
        t += hex;
    }
    return t.empty() ? "-" : t;
}

std::int32_t parse_mask(const TextStatement& st, const std::string& w) {
    if (w == "-") return 0;
    const auto& table = CDrumSeq::instruments();
    std::uint32_t mask = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = w.find('+', from);
        const std::string part = w.substr(from, at == std::string::npos ? std::string::npos : at - from);
        bool named = false;
        for (int k = 0; k < CDrumSeq::INSTRUMENT_COUNT && !named; ++k)
            if (part == table[static_cast<std::size_t>(k)].short_label) {
                mask |= 1u << k;
                named = true;
            }
        // A part that names no label must be a number. An empty part, as from "++" or a trailing
        // "+", is rejected here.
        if (!named) {
            if (part.empty() || !std::isdigit(static_cast<unsigned char>(part[0])))
                throw PatchTextError(st.line, "no drum instrument is called '" + part + "'");
            mask |= static_cast<std::uint32_t>(parse_int(st, part));
        }
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return static_cast<std::int32_t>(mask);
}

// --- Patterns -----------------------------------------------------------------

bool same_pattern(const CPattSeq& a, const CPattSeq& b, int p) {
    const std::int32_t n = a.step_count(p);
    if (n != b.step_count(p)) return false;
    for (int i = 0; i < n; ++i) {
        // b must be the same kind as a; add_sequencer_block passes the fresh store from fresh_of,
        // which is built from the same sequencer_kind.
        if (auto* sa = dynamic_cast<const CStepSeq2*>(&a)) {
            const auto& x = sa->step(p, i);
            const auto& y = dynamic_cast<const CStepSeq2&>(b).step(p, i);
            if (x.note != y.note || x.velocity != y.velocity || x.modulation != y.modulation || x.third != y.third ||
                x.slide != y.slide)
                return false;
        } else if (dynamic_cast<const CDrumSeq&>(a).mask(p, i) != dynamic_cast<const CDrumSeq&>(b).mask(p, i)) {
            return false;
        }
    }
    return true;
}

TextStatement pattern_statement(const CPattSeq& seq, int p) {
    const std::int32_t n = seq.step_count(p);
    std::vector<TextToken> t{word("pattern"), word(std::to_string(p)), word(std::to_string(n))};
    for (int i = 0; i < n; ++i) {
        if (auto* steps = dynamic_cast<const CStepSeq2*>(&seq)) t.push_back(word(step_text(steps->step(p, i))));
        else t.push_back(word(mask_text(dynamic_cast<const CDrumSeq&>(seq).mask(p, i))));
    }
    return statement(std::move(t));
}

void read_pattern(const TextStatement& st, CPattSeq& seq) {
    if (st.size() < 3) throw PatchTextError(st.line, "'pattern' takes a pattern number and a step count");
    const std::int32_t p = parse_int(st, st.word(1));
    const std::int32_t n = parse_int(st, st.word(2));
    if (p < 0 || p >= CPattSeq::PATTERN_COUNT)
        throw PatchTextError(st.line, "patterns are numbered 0 to " + std::to_string(CPattSeq::PATTERN_COUNT - 1));
    if (n < 0 || n > CPattSeq::STEP_LIMIT)
        throw PatchTextError(st.line, "a pattern has 0 to " + std::to_string(CPattSeq::STEP_LIMIT) + " steps");
    // The word count must match: "pattern 2 3 48/100 50/100 52/100" has six words, three steps
    // plus the three leading words.
    if (st.size() != static_cast<std::size_t>(n) + 3)
        throw PatchTextError(st.line, "pattern " + std::to_string(p) + " lists " + std::to_string(st.size() - 3) +
                                          " steps, not " + std::to_string(n));
    // The step count is set before the steps are stored.
    seq.set_step_count(p, n);
    for (int i = 0; i < n; ++i) {
        const std::string& w = st.word(static_cast<std::size_t>(i) + 3);
        if (auto* steps = dynamic_cast<CStepSeq2*>(&seq)) steps->set_step(p, i, parse_step(st, w));
        else dynamic_cast<CDrumSeq&>(seq).set_mask(p, i, parse_mask(st, w));
    }
}

}  // namespace

void add_sequencer_block(std::vector<TextStatement>& out, const CPattSeq& seq) {
    const std::unique_ptr<CPattSeq> fresh = fresh_of(seq);
    TextStatement block = statement({word("sequencer")});
    block.has_block = true;
    auto& b = block.children;
    if (seq.tempo() != fresh->tempo()) b.push_back(statement({word("tempo"), word(float_text(seq.tempo()))}));
    // Only song mode is written, so a store in pattern mode gets no mode line.
    if (seq.song_mode.load()) b.push_back(statement({word("mode"), word("song")}));
    if (seq.current_pattern() != fresh->current_pattern())
        b.push_back(statement({word("current"), word(std::to_string(seq.current_pattern()))}));
    // ignored_word is compared with 0 rather than with the fresh store.
    if (seq.ignored_word != 0) b.push_back(statement({word("unused-word"), word(std::to_string(seq.ignored_word))}));
    bool same_song = true;
    for (int i = 0; i < CPattSeq::SONG_LENGTH; ++i) same_song = same_song && seq.song_entry(i) == fresh->song_entry(i);
    // If any entry differs from the fresh store, the list is written up to its last entry other
    // than -1. The trimming stops at entry 0, so at least one entry is written even when every
    // entry is -1.
    if (!same_song) {
        // Entries up to the last that is not -1 (the rest of the list is -1).
        int last = CPattSeq::SONG_LENGTH - 1;
        while (last > 0 && seq.song_entry(last) == -1) --last;
        std::vector<TextToken> t{word("song")};
        for (int i = 0; i <= last; ++i) t.push_back(word(std::to_string(seq.song_entry(i))));
        b.push_back(statement(std::move(t)));
    }
    // Compared with SONG_LENGTH because that is the value reading falls back to when no
    // song-length line is present.
    if (seq.stored_song_length() != CPattSeq::SONG_LENGTH)
        b.push_back(statement({word("song-length"), word(std::to_string(seq.stored_song_length()))}));
    for (int p = 0; p < CPattSeq::PATTERN_COUNT; ++p)
        if (!same_pattern(seq, *fresh, p)) b.push_back(pattern_statement(seq, p));
    // An empty block is dropped, so a store equal to a fresh one writes nothing.
    if (!b.empty()) out.push_back(std::move(block));
}

void read_sequencer_block(const TextStatement& block, CPattSeq& seq) {
    // The stored song length is set from this local after the loop. A block without a song-length
    // line therefore resets the length to SONG_LENGTH rather than keeping the old value.
    std::int32_t song_length = CPattSeq::SONG_LENGTH;
    for (const TextStatement& st : block.children) {
        const std::string& key = st.word(0);
        auto one = [&]() -> const std::string& {
            if (st.size() != 2) throw PatchTextError(st.line, "'" + key + "' takes 1 value");
            return st.word(1);
        };
        if (key == "tempo") {
            char* end = nullptr;
            const std::string& w = one();
            const float bpm = std::strtof(w.c_str(), &end);
            // The whole word must be a number. strtof stops at the first unusable character, so
            // "128bpm" leaves end on 'b' and is rejected.
            if (end == w.c_str() || *end != 0) throw PatchTextError(st.line, "'" + w + "' is not a tempo");
            seq.set_tempo(bpm);
        } else if (key == "mode") {
            const std::string& w = one();
            if (w != "song" && w != "pattern") throw PatchTextError(st.line, "mode is 'song' or 'pattern'");
            seq.song_mode = w == "song";
        } else if (key == "current") {
            seq.set_current_pattern(parse_int(st, one()));
        } else if (key == "unused-word") {
            seq.ignored_word = parse_int(st, one());
        } else if (key == "song") {
            if (st.size() - 1 > static_cast<std::size_t>(CPattSeq::SONG_LENGTH))
                throw PatchTextError(st.line, "a song has at most " + std::to_string(CPattSeq::SONG_LENGTH) + " entries");
            // Entries beyond those listed are set to -1, so "song 1 2" clears entries 2 onward.
            for (int i = 0; i < CPattSeq::SONG_LENGTH; ++i)
                seq.set_song_entry(i, static_cast<std::size_t>(i) + 1 < st.size()
                                          ? parse_int(st, st.word(static_cast<std::size_t>(i) + 1))
                                          : -1);
        } else if (key == "song-length") {
            song_length = parse_int(st, one());
            if (song_length < 0 || song_length > CPattSeq::SONG_LENGTH)
                throw PatchTextError(st.line, "song-length lies between 0 and " + std::to_string(CPattSeq::SONG_LENGTH));
        } else if (key == "pattern") {
            read_pattern(st, seq);
        } else {
            // Any unknown key stops the whole read with an error.
            throw PatchTextError(st.line, "unknown sequencer setting '" + key + "'");
        }
    }
    seq.set_stored_song_length(song_length);
}

}  // namespace tf
