// libFuzzer target: arbitrary bytes through the RIFF chunk reader, then
// through the wave players' loading and streaming path over a memory file.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "document/readable_file.h"
#include "modules/riff_file.h"
#include "modules/wave_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tf::riff_fourcc;
    using tf::riff_match;
    const std::span<const std::uint8_t> bytes(data, size);
    {
        tf::MemoryFile file(bytes);
        std::array<riff_match, 3> requests{
            riff_match(riff_fourcc("fmt "), riff_fourcc("WAVE"), "Format", riff_match::take::contents),
            riff_match(riff_fourcc("smpl"), riff_fourcc("sdta"), "Samples", riff_match::take::position),
            riff_match(riff_fourcc("phdr"), riff_fourcc("pdta"), "Presets", riff_match::take::contents, 64)};
        tf::CRiffFile riff(file);
        if (riff.Read(requests)) {
            for (const riff_match& r : requests) {
                if (!r.found) continue;
                // Every chunk found lies inside the file, and its contents are bounded.
                if (r.position + r.size > size) __builtin_trap();
                if (r.contents.size() > r.max_contents || r.contents.size() > r.size) __builtin_trap();
            }
        }
    }
    auto file = std::make_unique<tf::MemoryFile>(bytes);
    tf::WaveLayout layout;
    if (tf::ReadWaveLayout(*file, layout) != tf::WaveLoadError::none) return 0;
    if (layout.data_position + layout.data_size > size) __builtin_trap();
    if (layout.channels < 1 || layout.channels > 2 || layout.sample_rate == 0) __builtin_trap();
    if (layout.loops() && (layout.loop_end > layout.data_size || layout.loop_start >= layout.loop_end))
        __builtin_trap();
    tf::WaveStream stream;
    stream.Allocate();
    stream.Attach(std::move(file), layout);
    stream.Restart(true);
    // Held, then released: the loop wraps, then the file plays out.
    for (int i = 0; i < 8; ++i) {
        if (!stream.Refill(i < 4)) break;
        for (int k = 0; k < tf::WaveStream::buffer_samples; ++k)
            if (!std::isfinite(stream.samples()[k])) __builtin_trap();
    }
    return 0;
}
