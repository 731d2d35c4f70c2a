// What the editor-side modules need of the engine and the platform: the
// level of a "Patch Parameter - Level Out" engine module, a command launcher
// that performs "System Command2" verbs without blocking the editor thread,
// and the values and means "Control Plugs" exchanges with its engine module.

#include <string>

#include "document/control_plugs.h"
#include "document/cug.h"
#include "document/ui_converters.h"
#include "document/ui_patch_memory.h"
#include "modules/patch_param_modules.h"
#include "modules/ug_control_plugs.h"
#include "modules/system_command.h"

namespace tf {

namespace {

// A shell verb becomes a desktop command: "print" prints the file, "explore"
// and "find" open the folder that holds it, every other verb (the default
// one, "open", "edit", "properties") opens the file with its application.
std::string verb_command(const std::string& verb, const std::string& path) {
    std::string target = path;
    if (verb == "explore" || verb == "find") {
        const std::size_t slash = path.find_last_of("/\\");
        target = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    }
    // One argument in double quotes; a quote inside it stays literal.
    std::string quoted = "\"";
    for (char c : target) {
        if (c == '"') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return (verb == "print" ? "lp " : "xdg-open ") + quoted;
}

class LauncherRunner : public ShellVerbRunner {
public:
    LauncherRunner() { launcher_.Start(LibraryFolder()); }
    // The worker starts the process; posting never waits for it.
    void run(const std::string& verb, const std::string& path) override { launcher_.Post(verb_command(verb, path)); }

private:
    CommandLauncher launcher_;
};

[[maybe_unused]] const bool linked = [] {
    ui_param_float_out::engine_level_reader() = [](const CUG& module, float& level) {
        const auto* unit = dynamic_cast<const ug_param_float_out*>(module.dsp_unit);
        if (!unit) return false;
        // A level a block old is good enough for the panel.
        level = unit->level();
        return true;
    };
    ui_system_command::runner_factory() = [] { return std::make_unique<LauncherRunner>(); };
    ControlPlugsEngine::sender() = [](CControlPlugs& module, int index, float value) {
        for (ug_base* m = module.dsp_unit; m; m = m->next_clone)
            if (auto* unit = dynamic_cast<ug_control_plugs*>(m)) unit->post_value(index, value);
    };
    // The panel shows the first voice's means.
    ControlPlugsEngine::mean_reader() = [](CControlPlugs& module, int index, float& mean) {
        auto* unit = dynamic_cast<ug_control_plugs*>(module.dsp_unit);
        return unit && unit->take_changed_mean(index, mean);
    };
    return true;
}();

}  // namespace

}  // namespace tf
