/*
 * Builds document objects from registered module types, plus the container helpers that go with
 * them. create_document_object looks up the type and lets its document factory build the object,
 * or falls back to a plain CUG. When the factory leaves the type unset, it then gives the object
 * the type, one pin per declaration, and the open pass. make_container uses
 * find_or_create_io_module, which pairs the container's unpaired I/O pins with the IO module's in
 * order. A static initialiser binds the special document classes' factories to their type names.
 */
#include "document/module_factory.h"

#include "base/message_box.h"
#include "document/container.h"
#include "document/cug.h"
#include "document/module_registry.h"
#include "document/panel_box.h"
#include "document/plug.h"
#include "document/portal.h"
#include "document/tab_box.h"

namespace tf {

CPlug2& create_pin(CUG& module, int index, const InterfaceObject& d) {
    std::unique_ptr<CPlug2> pin;
    // Container I/O pins get an empty value text and take the declaration's name as their name.
    if (d.direction == DR_CONTAINER_IO) {
        pin = std::make_unique<CPlugIO2>(index, std::string(), d.name);
    } else if (d.flags & PF_FEATURE) {
        auto feature = std::make_unique<CPlugFeature4>();
        feature->pin_index = index;
        feature->value_text = d.default_text;
        feature->feature_number = -1;
        feature->feature_name = d.name;
        feature->feature_direction = d.direction;
        feature->feature_data_type = d.data_type;
        feature->feature_range = d.range;
        pin = std::move(feature);
    } else if (d.flags & PF_RENAMABLE) {
        pin = std::make_unique<CPlugNameable>(index, d.default_text, d.name);
    } else {
        pin = std::make_unique<CPlug2>(index, d.default_text);
    }
    // The module takes ownership; the returned reference is to the pin it now holds.
    return module.append_pin(std::move(pin));
}

namespace {

void create_declared_pins(CUG& module) {
    const Module_Info* type = module.module_type();
    // Does nothing without a type, or when the module already has pins, so a second call adds
    // nothing.
    if (!type || !module.pins.empty()) return;
    for (std::size_t i = 0; i < type->declarations.size(); ++i)
        create_pin(module, static_cast<int>(i), type->declarations[i]);
}

void pair_io_pins(CContainer& container, CUG& io_module) {
    auto unpaired = [](CUG& module) {
        std::vector<CPlugIO2*> list;
        for (const auto& pin : module.pins)
            if (auto* io = dynamic_cast<CPlugIO2*>(pin.get()); io && !io->partner) list.push_back(io);
        return list;
    };
    std::vector<CPlugIO2*> outer = unpaired(container);
    std::vector<CPlugIO2*> inner = unpaired(io_module);
    // Pairs by position up to the shorter list. Example: with 3 outer and 2 inner pins, the first
    // two pairs are made and the third outer pin stays unpaired.
    for (std::size_t i = 0; i < outer.size() && i < inner.size(); ++i) {
        outer[i]->partner = inner[i];
        inner[i]->partner = outer[i];
    }
}

}  // namespace

std::unique_ptr<CDocOb> create_document_object(std::string_view type_name) {
    Module_Info* type = module_registry::instance().lookup(type_name);
    if (!type) return nullptr;
    std::unique_ptr<CDocOb> object = type->document_factory ? type->document_factory(*type) : std::make_unique<CUG>();
    if (!object) return nullptr;
    // A factory that sets the type itself (make_container, make_control_plugs) has already done
    // its own setup, so the defaults below are skipped.
    const bool made_by_factory = object->module_type() != nullptr;
    if (!made_by_factory) {
        object->set_type_entry(type);
        if (auto* module = dynamic_cast<CUG*>(object.get())) create_declared_pins(*module);
        object->open(false);
    }
    return object;
}

CUG* find_or_create_io_module(CContainer& container) {
    for (const auto& child : container.children) {
        const Module_Info* type = child->module_type();
        if (type && (type->flags & MI_IO_MODULE))
            if (auto* module = dynamic_cast<CUG*>(child.get())) return module;
    }
    // Reached only when no child is an IO module; an existing IO module is returned without
    // re-pairing its pins.
    std::unique_ptr<CDocOb> made = create_document_object("IO Mod");
    auto* module = dynamic_cast<CUG*>(made.get());
    // Null when the registry has no "IO Mod" type or its factory does not make a CUG.
    if (!module) return nullptr;
    module->structure_rect = CUG::DEFAULT_STRUCTURE_RECT.moved(20, 20);
    container.add_object(std::move(made));
    pair_io_pins(container, *module);
    return module;
}

std::optional<std::vector<std::uint8_t>> copy_selection(const CContainer& container) {
    std::vector<const CDocOb*> selected;
    for (const auto& child : container.children) {
        if (!child->selected) continue;
        const Module_Info* type = child->module_type();
        // One selected IO module aborts the whole copy, even after other children were collected.
        if (type && (type->flags & MI_IO_MODULE)) {
            show_message("Can't Copy (or Cut) an 'IO Module'. Please un-select it and try again",
                         MessageIcon::warning);
            return std::nullopt;
        }
        selected.push_back(child.get());
    }
    CArchive ar;
    ar.WriteObject(nullptr);
    // Children are written in the container's child order, whatever order they were selected in.
    for (const CDocOb* child : selected) ar.WriteObject(child);
    ar.WriteObject(nullptr);
    return ar.bytes();
}

bool has_programs(const CContainer& container) {
    // Walks outward through parents. The Patch Select check runs first, so a container that
    // ignores program changes still counts its own Patch Select before it ends the walk.
    for (const CContainer* c = &container; c; c = c->parent()) {
        if (c->holds_type("Patch Select")) return true;
        if (c->ignore_program_change) return false;
    }
    return false;
}

namespace {

// A new container always holds its "IO Mod", paired with its own I/O pins.
std::unique_ptr<CDocOb> make_container(const Module_Info& type) {
    auto container = std::make_unique<CContainer>();
    // Setting the type here makes module_type() non-null, so create_document_object skips its own
    // setup.
    container->set_type_entry(const_cast<Module_Info*>(&type));
    create_declared_pins(*container);
    container->open(false);
    // Runs after the declared pins exist, so the new IO module's pins pair with them.
    find_or_create_io_module(*container);
    return container;
}

// "Control Plugs" starts without pins: the user adds them. (Its engine
// class declares the one pin all user pins stand on.)
std::unique_ptr<CDocOb> make_control_plugs(const Module_Info& type) {
    auto module = std::make_unique<CControlPlugs>();
    module->set_type_entry(const_cast<Module_Info*>(&type));
    module->open(false);
    return module;
}

// Runs during static initialisation. all is true only when each of the five names was already
// registered.
[[maybe_unused]] const bool module_factory_bound = [] {
    module_registry& registry = module_registry::instance();
    bool all = registry.bind_document_factory("Container", make_container);
    // The call comes before && all, so every bind still runs after an earlier one has failed.
    all = registry.bind_document_factory("Panel Group", make_document_as<CPanelBox2>) && all;
    all = registry.bind_document_factory("Sub Panel", make_document_as<CPortal>) && all;
    all = registry.bind_document_factory("Paged Group", make_document_as<CTabBox>) && all;
    all = registry.bind_document_factory("Control Plugs", make_control_plugs) && all;
    return all;
}();

}  // namespace

}  // namespace tf
