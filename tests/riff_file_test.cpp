// The RIFF chunk reader and the wave layout read through it: chunks found
// where their requests say, nested LIST forms, and every size a file can lie
// about refused instead of read.

#include <gtest/gtest.h>

#include <array>

#include "modules/riff_file.h"
#include "modules/wave_stream.h"
#include "tests/wave_test_files.h"

namespace tf {
namespace {

using test::Bytes;
using test::riff_chunk;
using test::riff_list;

// The form type the wave requests are tied to: a request matches a chunk only inside a form or
// list of this type, so the same id under another type is passed over.
constexpr std::uint32_t wave = riff_fourcc("WAVE");

// Returns new requests on each call because Read writes found, size, position and contents into
// the array it is given, so every case starts with nothing found.
std::array<riff_match, 3> WaveRequests() {
    // With take::contents the chunk's bytes are copied out; with take::position only the payload's
    // offset and size are recorded and contents stays empty.
    return {riff_match(riff_fourcc("fmt "), wave, "Format", riff_match::take::contents),
            riff_match(riff_fourcc("data"), wave, "Data", riff_match::take::position),
            riff_match(riff_fourcc("smpl"), wave, "LoopInfo", riff_match::take::contents)};
}

TEST(RiffFile, FindsContentsAndPositionsOfTheRequestedChunks) {
    const Bytes fmt = test::fmt_payload(1, 1, 44100, 16);
    const Bytes data{1, 2, 3, 4, 5, 6};
    const Bytes file =
        riff_list("RIFF", "WAVE", {riff_chunk("junk", {9, 9, 9}), riff_chunk("fmt ", fmt), riff_chunk("data", data)});
    // The reader works on any file object; MemoryFile serves the built bytes without touching the
    // disk.
    MemoryFile in(file);
    auto requests = WaveRequests();
    CRiffFile riff(in);
    // failure() holds the reason text when Read returns false, printed here so a broken layout
    // says why.
    ASSERT_TRUE(riff.Read(requests)) << riff.failure();
    EXPECT_EQ(riff.form_type(), 0x45564157u);  // "WAVE" read as a little-endian word
    EXPECT_TRUE(requests[0].found);
    EXPECT_EQ(requests[0].contents, fmt);
    ASSERT_TRUE(requests[1].found);
    // size is the chunk's declared payload size, 6 here, even though only the position was asked
    // for.
    EXPECT_EQ(requests[1].size, data.size());
    EXPECT_TRUE(requests[1].contents.empty());  // position only
    // 12 (RIFF header) + 8 + 3 + pad byte + 8 + 16 + 8: the odd chunk is padded.
    EXPECT_EQ(requests[1].position, 12u + 12u + 24u + 8u);
    // position points at the payload's first byte, past the 8-byte chunk header, so indexing the
    // file there gives the first data byte.
    EXPECT_EQ(file[requests[1].position], 1);
    // A request with no matching chunk is left unfound and Read still succeeds; missing chunks are
    // for the caller to judge.
    EXPECT_FALSE(requests[2].found);
}

TEST(RiffFile, DescendsIntoListFormsAndMatchesTheirType) {
    // A SoundFont-like file: the sample chunk sits in a LIST "sdta"; a chunk
    // of the same id in another list is not the one asked for.
    const Bytes file =
        riff_list("RIFF", "sfbk",
                  {riff_list("LIST", "INFO", {riff_chunk("smpl", {7, 7})}),
                   riff_list("LIST", "sdta", {riff_chunk("smpl", {1, 2, 3, 4})}),
                   riff_list("LIST", "pdta", {riff_list("LIST", "deep", {riff_chunk("phdr", {5, 6, 7, 8, 9, 10})})})});
    MemoryFile in(file);
    // Both smpl requests share an id and differ only by list type: the INFO copy {7, 7} must not
    // satisfy the sdta request.
    std::array<riff_match, 3> requests{
        riff_match(riff_fourcc("smpl"), riff_fourcc("sdta"), "Samples", riff_match::take::position),
        riff_match(riff_fourcc("phdr"), riff_fourcc("deep"), "Presets", riff_match::take::contents),
        riff_match(riff_fourcc("smpl"), riff_fourcc("pdta"), "Nowhere", riff_match::take::position)};
    CRiffFile riff(in);
    ASSERT_TRUE(riff.Read(requests)) << riff.failure();
    EXPECT_EQ(riff.form_type(), riff_fourcc("sfbk"));
    ASSERT_TRUE(requests[0].found);
    EXPECT_EQ(requests[0].size, 4u);
    EXPECT_EQ(file[requests[0].position], 1);
    // phdr sits two lists down, inside pdta and then deep, and is still found by its nearest
    // list's type, so the reader recurses through nested LIST forms.
    EXPECT_EQ(requests[1].contents, (Bytes{5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(requests[2].found);
}

TEST(RiffFile, KeepsTheFirstChunkOfAnIdAndBoundsContents) {
    const Bytes file =
        riff_list("RIFF", "WAVE", {riff_chunk("fmt ", {1, 2, 3, 4, 5, 6, 7, 8}), riff_chunk("fmt ", {9, 9})});
    MemoryFile in(file);
    // The trailing 3 caps how many payload bytes contents receives.
    std::array<riff_match, 1> requests{riff_match(riff_fourcc("fmt "), wave, "Format", riff_match::take::contents, 3)};
    CRiffFile riff(in);
    ASSERT_TRUE(riff.Read(requests));
    // size still reports the full 8 bytes of the first fmt chunk, and the later fmt {9, 9} is
    // ignored: the first chunk of an id wins.
    EXPECT_EQ(requests[0].size, 8u);
    EXPECT_EQ(requests[0].contents, (Bytes{1, 2, 3}));
}

TEST(RiffFile, ToleratesAMissingPadByteAfterTheLastChunk) {
    Bytes file = riff_list("RIFF", "WAVE", {riff_chunk("data", {1, 2, 3})});
    file.pop_back();  // the pad byte
    // Rewriting only the low byte of the RIFF size works because the size fits in one byte here;
    // the header then matches the shorter file, leaving the missing pad after the 3-byte chunk as
    // the only defect.
    file[4] = static_cast<std::uint8_t>(file.size() - 8);
    MemoryFile in(file);
    auto requests = WaveRequests();
    CRiffFile riff(in);
    ASSERT_TRUE(riff.Read(requests)) << riff.failure();
    EXPECT_EQ(requests[1].size, 3u);
}

// Wraps a data chunk in depth LIST "nest" levels inside the RIFF; with depth 0 the chunk sits
// directly in the form.
Bytes Nested(int depth) {
    Bytes inner = riff_chunk("data", {1, 2});
    for (int i = 0; i < depth; ++i) inner = riff_list("LIST", "nest", {inner});
    return riff_list("RIFF", "WAVE", {inner});
}

struct BadRiff {
    const char* what;
    Bytes bytes;
};

TEST(RiffFile, RefusesFilesThatAreNotRiffOrLieAboutSizes) {
    const Bytes fmt = test::fmt_payload(1, 1, 44100, 16);
    // Dropping the last 10 bytes leaves the data chunk's declared 100 bytes running past the end
    // of the file.
    Bytes truncated = riff_list("RIFF", "WAVE", {riff_chunk("fmt ", fmt), riff_chunk("data", Bytes(100, 0))});
    truncated.resize(truncated.size() - 10);
    const BadRiff cases[] = {
        {"empty", {}},
        {"shorter than its header", {'R', 'I', 'F', 'F', 4, 0}},
        {"not RIFF", riff_list("RIFX", "WAVE", {riff_chunk("fmt ", fmt)})},
        {"RIFF size past the end of the file", riff_list("RIFF", "WAVE", {riff_chunk("fmt ", fmt)}, 4000)},
        {"RIFF too small for its form type", riff_list("RIFF", "WAVE", {}, 2)},
        {"truncated data", truncated},
        {"chunk size past its container",
         riff_list("RIFF", "WAVE", {riff_chunk("fmt ", fmt, 0xFFFFFFF0), riff_chunk("data", {1, 2})})},
        {"LIST too small for its type", riff_list("RIFF", "WAVE", {riff_chunk("LIST", {1, 2})})},
        {"LIST size past the RIFF",
         riff_list("RIFF", "WAVE", {riff_list("LIST", "INFO", {riff_chunk("data", {1, 2})}, 1000)})},
        {"nested too deeply", Nested(CRiffFile::max_depth + 1)},
    };
    // Each case must be refused with a reason: Read returns false and failure() is not empty.
    for (const BadRiff& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile in(c.bytes);
        auto requests = WaveRequests();
        CRiffFile riff(in);
        EXPECT_FALSE(riff.Read(requests));
        EXPECT_FALSE(riff.failure().empty());
    }
    // Exactly max_depth lists still read, so together with the max_depth + 1 case this pins the
    // limit at max_depth.
    const Bytes deep_bytes = Nested(CRiffFile::max_depth);
    MemoryFile deep_enough(deep_bytes);
    std::array<riff_match, 1> nested{
        riff_match(riff_fourcc("data"), riff_fourcc("nest"), "D", riff_match::take::position)};
    CRiffFile riff(deep_enough);
    EXPECT_TRUE(riff.Read(nested)) << riff.failure();
    EXPECT_TRUE(nested[0].found);
}

// --- The wave layout -----------------------------------------------------------

struct LayoutCase {
    const char* what;
    Bytes bytes;
    WaveLoadError expected;
};

TEST(WaveLayout, RefusesWhatThePlayersCannotPlayWithTheirMessages) {
    const Bytes samples(400, 0);
    Bytes short_fmt = test::fmt_payload(1, 1, 44100, 16);
    short_fmt.resize(10);
    // The data chunk declares 4000 bytes but carries 400, so reading it would run past the file.
    const Bytes data_past_end = riff_list(
        "RIFF", "WAVE", {riff_chunk("fmt ", test::fmt_payload(1, 1, 44100, 16)), riff_chunk("data", samples, 4000)});
    // Refusals are sorted into kinds: an unsupported depth or codec gets its own error, while any
    // structural defect, including a form other than WAVE, becomes not_valid.
    const LayoutCase cases[] = {
        {"16-bit mono", test::wave_file(test::fmt_payload(1, 1, 44100, 16), samples), WaveLoadError::none},
        {"8-bit stereo", test::wave_file(test::fmt_payload(1, 2, 22050, 8), samples), WaveLoadError::none},
        {"32-bit float", test::wave_file(test::fmt_payload(3, 1, 48000, 32), samples), WaveLoadError::none},
        {"24-bit PCM", test::wave_file(test::fmt_payload(1, 1, 44100, 24), samples), WaveLoadError::bit_depth},
        {"64-bit float counts as PCM", test::wave_file(test::fmt_payload(3, 1, 44100, 64), samples),
         WaveLoadError::bit_depth},
        {"ADPCM", test::wave_file(test::fmt_payload(2, 1, 44100, 4), samples), WaveLoadError::compression},
        {"four channels", test::wave_file(test::fmt_payload(1, 4, 44100, 16), samples), WaveLoadError::multichannel},
        {"no channels", test::wave_file(test::fmt_payload(1, 0, 44100, 16), samples), WaveLoadError::not_valid},
        {"0 Hz", test::wave_file(test::fmt_payload(1, 1, 0, 16), samples), WaveLoadError::not_valid},
        {"truncated fmt", test::wave_file(short_fmt, samples), WaveLoadError::not_valid},
        {"data past the end", data_past_end, WaveLoadError::not_valid},
        {"empty data", test::wave_file(test::fmt_payload(1, 1, 44100, 16), {}), WaveLoadError::not_valid},
        {"less than a frame of data", test::wave_file(test::fmt_payload(1, 2, 44100, 16), {1, 2}),
         WaveLoadError::not_valid},
        {"no data", riff_list("RIFF", "WAVE", {riff_chunk("fmt ", test::fmt_payload(1, 1, 44100, 16))}),
         WaveLoadError::not_valid},
        {"another form",
         riff_list("RIFF", "AVI ",
                   {riff_chunk("fmt ", test::fmt_payload(1, 1, 44100, 16)), riff_chunk("data", samples)}),
         WaveLoadError::not_valid},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile in(c.bytes);
        WaveLayout layout;
        // ReadWaveLayout reports success as WaveLoadError::none and failure as one of the error
        // kinds.
        EXPECT_EQ(ReadWaveLayout(in, layout), c.expected);
    }
    // Messages are compared exactly, double spaces included, so any change to their wording must
    // change these expectations too.
    EXPECT_EQ(WaveLoadMessage(WaveLoadError::bit_depth),
              "This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.");
    EXPECT_EQ(WaveLoadMessage(WaveLoadError::compression),
              "This WAVE file format is not supported.  Convert it to PCM or Float.");
    EXPECT_EQ(WaveLoadMessage(WaveLoadError::multichannel), "Multichannel WAVE file format is not supported");
    EXPECT_EQ(WaveLoadMessage(WaveLoadError::not_valid), "This is not a valid WAVE file format");
}

struct LoopCase {
    const char* what;
    std::uint32_t start, end, loops;
    bool loops_expected;
};

TEST(WaveLayout, TakesTheFirstLoopOnlyWhenItLiesInsideTheData) {
    // 16-bit stereo, 100 frames of 4 bytes.
    const Bytes samples(400, 0);
    // Loop points are given in frames; start 0x80000000 is refused as if negative, and start must
    // lie below end, with end allowed to equal the frame count of 100.
    const LoopCase cases[] = {
        {"inside", 10, 60, 1, true},
        {"to the data end", 0, 100, 1, true},
        {"end past the data", 10, 101, 1, false},
        {"start past the data", 101, 102, 1, false},
        {"negative start", 0x80000000u, 50, 1, false},
        {"empty", 40, 40, 1, false},
        {"reversed", 60, 10, 1, false},
        {"no loop record", 10, 60, 0, false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes smpl = test::smpl_payload(c.start, c.end, c.loops);
        const Bytes file = test::wave_file(test::fmt_payload(1, 2, 44100, 16), samples, &smpl);
        MemoryFile in(file);
        WaveLayout layout;
        ASSERT_EQ(ReadWaveLayout(in, layout), WaveLoadError::none);
        EXPECT_EQ(layout.loops(), c.loops_expected);
        if (c.loops_expected) {
            // Loop points are stored as byte offsets into the data: a 16-bit stereo frame is 4
            // bytes, so frames 10 and 60 become 40 and 240.
            EXPECT_EQ(layout.loop_start, c.start * 4);
            EXPECT_EQ(layout.loop_end, c.end * 4u);
        } else {
            // Without an accepted loop both points fall back to fixed values, 0 and 420, whatever
            // the rejected loop said.
            EXPECT_EQ(layout.loop_start, 0u);
            EXPECT_EQ(layout.loop_end, 400u + 20u);
        }
    }
}

}  // namespace
}  // namespace tf
