#pragma once
// Where a user's Linux VST 2 plug-ins go, and putting one there without
// losing a different file of the user's.

#include <string>

namespace tf {

// The per-user plug-in folder hosts search: the first folder named by
// $LXVST_PATH (Ardour's), else by $VST_PATH (most other hosts'), both
// colon-separated lists whose empty entries are skipped, else ~/.vst. Empty
// when none can be named (no home folder).
std::string user_vst_folder();

// Moves the finished plug-in file `staged` to `target` (same folder, so the
// move is atomic). A different file already at `target` is kept, and the
// staged one removed, unless `force`. Returns false with `error` set when
// nothing was moved.
bool install_plugin_file(const std::string& staged, const std::string& target, bool force, std::string& error);

}  // namespace tf
