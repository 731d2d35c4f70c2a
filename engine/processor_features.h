#pragma once
// What the processor the plug-in runs on offers beyond the baseline the
// binaries are built for. Routines built for more than one processor ask
// here once, when they choose which of their builds to run.

namespace tf {

// False on processors that are not x86.
bool ProcessorHasAvx2();

}  // namespace tf
