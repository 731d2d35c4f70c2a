/*
 * Builds and caches lookup tables for filter modules. GetFilterTable keys each table by name plus
 * the integer sample rate, where rate 0 adds no suffix. It fills each table once under a mutex
 * with the given function and returns a pointer that stays valid because tables are never removed.
 * The fill functions map each entry index to a coefficient, mostly through a capped frequency, and
 * flush tiny values to zero. Named accessors pair each table name with its fill function.
 */
#include "modules/filter_tables.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tf {

namespace {


struct TableStore {
    std::mutex lock;
    // Tables live until the process ends: modules keep plain pointers to them.
    std::map<std::string, std::unique_ptr<std::array<float, FILTER_TABLE_SIZE>>, std::less<>> tables;
};

TableStore& Store() {
    static TableStore store;
    return store;
}

// The frequency of entry i, capped at `limit` hertz.
double EntryHz(int i, double limit) { return std::min(440.0 * std::exp2(i * 0.01953125 - 5.0), limit); }

// Values within 1e-20 of zero are stored as exact zero, which also keeps denormal floats out of
// the tables.
float Stored(double v) { return (v > -1e-20 && v < 1e-20) ? 0.0f : static_cast<float>(v); }

void FillSvCutoff(float* t, float fs) {
    // Frequencies follow 440 * 2^(i * 0.01953125 - 5), so entry 256 is 440 Hz and every 51.2
    // entries double it; at 44100 Hz entry 256 stores about 0.0627.
    for (int i = 0; i < FILTER_TABLE_SIZE; ++i) t[i] = Stored(FILTER_TWO_PI * EntryHz(i, fs * 0.5) / fs);
}

void FillSvResonanceLimit(float* t, float) {
    // Depends only on the index: entry 0 stores 0.78.
    for (int i = 0; i < FILTER_TABLE_SIZE; ++i) t[i] = Stored((i * (i * 0.000025 + 0.009) + 7.8) * 0.1);
}

void FillOnePole(float* t, float fs) {
    // Capped slightly below half the rate, at 0.495 times it.
    for (int i = 0; i < FILTER_TABLE_SIZE; ++i) t[i] = Stored(std::exp(-FILTER_TWO_PI * EntryHz(i, fs * 0.495) / fs));
}

void FillAllpassA(float* t, float) {
    for (int i = 0; i < FILTER_TABLE_SIZE; ++i) t[i] = Stored(std::exp(-FILTER_TWO_PI * i / 512.0));
}

void FillAllpassB(float* t, float) {
    for (int i = 0; i < FILTER_TABLE_SIZE; ++i) t[i] = Stored(2.0 * std::cos(FILTER_TWO_PI * i / 512.0));
}

// The ladder's coefficient k for entry i, cutoff capped at half the rate.
double MoogK(int i, float fs) {
    // f is the cutoff over half the rate, 0 to 1: k runs from -1 at f 0 to 1 at f 1.
    const double f = 2.0 * EntryHz(i, fs * 0.5) / fs;
    return 3.6 * f - 1.6 * f * f - 1.0;
}

void FillMoogScale(float* t, float fs) {
    for (int i = 0; i < FILTER_TABLE_SIZE; ++i) {
        // Maps k from -1..1 onto p in 0..1.
        const double p = (MoogK(i, fs) + 1.0) * 0.5;
        t[i] = Stored(std::exp((1.0 - p) * 1.386249));
    }
}

void FillMoogKp(float* t, float fs) {
    for (int i = 0; i < FILTER_TABLE_SIZE; ++i) t[i] = Stored(MoogK(i, fs));
}

}  // namespace

const float* GetFilterTable(std::string_view name, float sample_rate, FilterTableFill fill) {
    std::string key(name);
    // The rate is truncated, so 44100.5 and 44100 share a table.
    if (sample_rate != 0.0f) key += " " + std::to_string(static_cast<long>(sample_rate));
    TableStore& store = Store();
    std::lock_guard guard(store.lock);
    auto found = store.tables.find(key);
    // An existing table is returned without calling fill; each accessor below passes one fixed
    // function per name.
    if (found != store.tables.end()) return found->second->data();
    auto table = std::make_unique<std::array<float, FILTER_TABLE_SIZE>>();
    // Fill runs with the lock held, so concurrent first requests fill a key only once.
    fill(table->data(), sample_rate);
    const float* data = table->data();
    // Moving the unique_ptr keeps the heap array in place, so `data` stays valid.
    store.tables.emplace(std::move(key), std::move(table));
    return data;
}

const float* SvCutoffTable(float fs) { return GetFilterTable("ug_filter_sv Cutoff", fs, &FillSvCutoff); }
const float* SvResonanceLimitTable() {
    return GetFilterTable("ug_filter_sv Resonance Limit", 0.0f, &FillSvResonanceLimit);
}
const float* OnePoleTable(float fs) { return GetFilterTable("1 pole l", fs, &FillOnePole); }
const float* AllpassATable() { return GetFilterTable("ug_filter_allpass A", 0.0f, &FillAllpassA); }
const float* AllpassBTable() { return GetFilterTable("ug_filter_allpass B", 0.0f, &FillAllpassB); }
const float* MoogScaleTable(float fs) { return GetFilterTable("Moog LP Scale", fs, &FillMoogScale); }
const float* MoogKpTable(float fs) { return GetFilterTable("Moog LP kp", fs, &FillMoogKp); }

float FilterCutoffHz(float x, bool volts_per_khz) {
    // x 0.1 gives 1000 Hz here; otherwise 440 * 2^(10x - 5), where x 0.5 is 440 Hz and each
    // further 0.1 doubles it.
    if (volts_per_khz) return x * 10000.0f;
    return 440.0f * std::exp2(10.0f * x - 5.0f);
}

}  // namespace tf
