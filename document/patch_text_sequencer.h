#pragma once
// The pattern store of "Step Sequencer" and "Drum Sequencer" in patch text:
// a `sequencer { ... }` block inside the module's block, holding only what
// differs from a new sequencer of its kind.
//
//   sequencer {
//     tempo 128
//     mode song                  # "pattern" (the default) or "song"
//     current 2                  # the current pattern
//     song 1 2 2 3 -1            # song entries from entry 0
//     pattern 2 16 48/100 -1/100 50/90/64 52/100/0/1/slide ...
//   }
//
// A step is NOTE/VELOCITY[/MODULATION[/THIRD[/slide]]] (a note below 0 is a
// rest). A drum step is the short labels of its instruments joined by "+"
// ("AC+BD+SD"), "-" for none, or a number for bits no label names.

#include <vector>

#include "document/text_tree.h"

namespace tf {

class CPattSeq;

// Appends the block when the store differs from a new one (dump).
void add_sequencer_block(std::vector<TextStatement>& out, const CPattSeq& seq);
// Reads a `sequencer` block into the store (compile). Throws PatchTextError.
void read_sequencer_block(const TextStatement& block, CPattSeq& seq);

}  // namespace tf
