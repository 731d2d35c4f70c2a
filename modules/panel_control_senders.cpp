// How the owner-drawn panel controls reach their engine modules: keys of the
// keyboard controls as notifications, a curve editor's new "shape" as the
// pin's value set from text. Both reach every voice of the module.

#include "document/self_drawing_controls.h"
#include "engine/ug_base.h"
#include "engine/uplug.h"

namespace tf {

namespace {

[[maybe_unused]] const bool keyboard_sender_installed = [] {
    KeyboardNotify::sender() = [](CUG& module, int code, int key) {
        for (ug_base* m = module.dsp_unit; m; m = m->next_clone) m->PostUiNotify(code, key);
    };
    return true;
}();

[[maybe_unused]] const bool shape_pin_sender_installed = [] {
    Ctl_WaveShape::pin_sender() = [](CUG& module, CPlug2& pin) {
        // The build gave the pin its source; a pin without one is left
        // alone rather than growing the graph while it runs.
        const std::string name = pin.name();
        for (ug_base* m = module.dsp_unit; m; m = m->next_clone) {
            UPlug* p = m->GetPlugByName(name);
            if (p && !p->connections.empty()) p->SetValueFromText(pin.value_text);
        }
    };
    return true;
}();

}  // namespace

}  // namespace tf
