#pragma once
// SIGINT, SIGTERM and SIGHUP ask the tool to stop: the handler only raises
// a flag, which the main loop reads, so that the stop runs the ordinary
// clean-up (deactivate, suspend and close the plug-in, restore the terminal).

namespace tf {

// Installs the handlers (without SA_RESTART, so that a wait ends at once).
void catch_stop_signals();
// Any thread, also from the handler.
bool stop_requested();

}  // namespace tf
