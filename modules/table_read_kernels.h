#pragma once
// Block routines that read a band at a steady phase increment: the inner loop
// of an oscillator whose pitch does not move, which is where a held note
// spends its time. Each routine gives, sample for sample, the same bits as
// ReadTable (the vector ones multiply and add separately, never fused), so
// the machine a plug-in runs on never changes its sound. The widest routine
// the processor offers is chosen once per process.

#include <cstdint>
#include <vector>

namespace tf {

struct Uwavetable;

// out[i] = ReadTable(band, phase + i * increment), negated when asked (Ramp).
using SteadyReadRoutine = void (*)(const Uwavetable& band, std::uint32_t phase, std::uint32_t increment,
                                   float* out, int count);

struct SteadyTableReader {
    const char* name = "";
    SteadyReadRoutine read = nullptr;
    SteadyReadRoutine read_negated = nullptr;
};

// The widest reader this processor runs, chosen on first call.
const SteadyTableReader& GetSteadyTableReader();

// Every reader this processor runs, plain first (for tests and benchmarks).
std::vector<SteadyTableReader> AvailableSteadyTableReaders();

}  // namespace tf
