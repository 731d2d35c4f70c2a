/*
 * Asks the processor once whether it supports AVX2 and keeps the answer; non-x86 builds always
 * answer false.
 */
#include "engine/processor_features.h"

namespace tf {

bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace tf
