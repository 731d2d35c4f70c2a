/*
 * Makes one engine unit for a document module along with its engine pins, recording each document
 * pin's engine pin in the PlugMap, and later applies the document's stored pin values to those
 * pins. MakeDspModule must run for every module before ApplyDocumentValues, because whether an
 * input needs its stored value depends on whether any of its wires reaches a pin that has an
 * engine twin.
 */
#include "engine/graph_module_maker.h"

#include <stdexcept>
#include <string>

#include "document/cug.h"
#include "document/engine_pins.h"
#include "document/line.h"
#include "document/module_registry.h"
#include "document/plug.h"
#include "document/wiring.h"
#include "engine/audio_master.h"
#include "engine/ug_base.h"

namespace tf {

namespace {

std::string display_name(const CUG& module) { return module.title.empty() ? module.type_name() : module.title; }

}  // namespace

std::unique_ptr<ug_base> MakeDspModule(CUG& module, TfAudioMaster& master, PlugMap& plugs) {
    // Cleared first, so a module that makes no unit keeps no old pointer.
    module.dsp_unit = nullptr;
    if (module.is_disabled()) return nullptr;
    const Module_Info* type = module.module_type();
    if (!type) return nullptr;
    std::unique_ptr<ug_base> made(type->create_dsp_unit());
    if (!made) return nullptr;
    made->master = &master;

    // The live list carries the addresses of this unit's members; the
    // registered list (kept without addresses) decides which indices exist.
    const bool listed_at_run_time = (type->flags & MI_DECLARED_PINS) == 0;
    const InterfaceList live = made->GetInterface();
    // Pins are made in three ways. Auto-duplicate and PF_FLAG_040 pins get a fresh pin of their
    // own direction and data type. Other pins take their pin_index into the live list, or into the
    // registered declarations.
    for (const auto& owned : module.pins) {
        const CPlug2& pin = *owned;
        if (is_editor_only_feature(pin)) continue;
        const int declared_flags = pin.flags();
        if (declared_flags & (PF_AUTO_DUPLICATE | PF_FLAG_040)) {
            // A spare waiting for a wire on both sides of the edge carries nothing.
            if (is_unused_spare(pin)) continue;
            plugs.Add(&pin, made->AddPlug(pin.direction(), pin.data_type()));
            continue;
        }
        const int index = pin.pin_index;
        if (listed_at_run_time) {
            // For a type that lists its pins at run time, an index out of range is skipped without
            // error.
            if (index < 0 || index >= static_cast<int>(live.size())) continue;
            plugs.Add(&pin, made->AddPlug(live[static_cast<std::size_t>(index)]));
            continue;
        }
        // For a declared type, an out-of-range index marks a damaged document and throws;
        // BuildGraphReportingErrors shows that text.
        if (index < 0 || index >= static_cast<int>(type->declarations.size()))
            throw std::out_of_range("module '" + display_name(module) + "' (" + module.type_name() + "): pin index " +
                                    std::to_string(index) + " outside its " +
                                    std::to_string(type->declarations.size()) + " declarations");
        const auto i = static_cast<std::size_t>(index);
        // The live entry (which holds member addresses) is preferred; the bare declaration is used
        // only past the end of the live list.
        UPlug* made_pin = made->AddPlug(i < live.size() ? live[i] : type->declarations[i]);
        plugs.Add(&pin, made_pin);
        // The just-added pin's index is PlugCount() - 1.
        made->OnPlugCreated(made->PlugCount() - 1, made_pin);
    }

    made->SetDocumentModule(&module, display_name(module));
    master.RegisterTarget(made.get(), module.handle());
    made->SetupPlugs();
    // dsp_unit is set only at the end, so a throw anywhere above leaves it null.
    module.dsp_unit = made.get();
    return made;
}

bool HasLiveWire(const CPlug2& pin, const PlugMap& plugs) {
    for (const CLine2* wire : pin.connections) {
        // A wire counts only when its far end has an engine pin; a wire to a module that made no
        // unit is not live.
        const CPlug2* far = wire ? wire->other_end(&pin) : nullptr;
        if (far && plugs.Find(far)) return true;
    }
    return false;
}

void ApplyDocumentValues(const CUG& module, const PlugMap& plugs) {
    for (const auto& owned : module.pins) {
        const CPlug2& doc_pin = *owned;
        UPlug* pin = plugs.Find(&doc_pin);
        if (!pin) continue;
        if (dynamic_cast<const CPlugIO2*>(&doc_pin)) continue;  // edges pass values through, they hold none
        const int flags = doc_pin.flags();
        const bool input = pin->direction == DR_IN || pin->direction == DR_PARAMETER;
        // A value is applied in three cases: an input with no live wire; an input whose flags hold
        // every PATCH_STORED_FEATURE bit, even when wired; and an output with PF_TAKE_PEER_VALUE.
        const bool needs_value = (input && !HasLiveWire(doc_pin, plugs)) ||
                                 (input && (flags & PATCH_STORED_FEATURE) == PATCH_STORED_FEATURE) ||
                                 (pin->direction == DR_OUT && (flags & PF_TAKE_PEER_VALUE));
        if (needs_value) pin->SetValueFromText(doc_pin.value_text);
    }
}

}  // namespace tf
