/*
 * Holds the process-wide count of texts cut by assign_text.
 */
#include "document/fixed_text.h"

namespace tf {

std::atomic<std::size_t>& texts_cut() {
    static std::atomic<std::size_t> count{0};
    return count;
}

}  // namespace tf
