/*
 * Walks a patch's container tree depth first and collects each enabled module that this build
 * cannot make, then turns each one into a warning message. find_unavailable_modules starts the
 * walk from the root, and report_unavailable_modules shows one message per collected entry. A
 * disabled container hides everything under it.
 */
#include "document/unavailable_modules.h"

#include "base/message_box.h"
#include "document/container.h"
#include "document/engine_module_types.h"
#include "document/module_registry.h"

namespace tf {

namespace {

// A known type can be made when it has a DSP factory or needs no engine class at all, so only a
// type with an engine class but no factory fails here.
bool can_make(const CUG& module) {
    const Module_Info* type = module.module_type();
    if (!type) return false;  // a name the registry does not know
    return type->dsp_factory || !has_engine_class(type->name());
}

void collect(const CContainer& container, std::vector<UnavailableModule>& out) {
    for (const auto& child : container.children) {
        // Containers are never reported themselves; only the modules inside enabled ones are.
        if (auto* inner = dynamic_cast<const CContainer*>(child.get())) {
            if (!inner->is_disabled()) collect(*inner, out);
            continue;
        }
        const auto* module = dynamic_cast<const CUG*>(child.get());
        // A module without any type name is a damaged record, not a missing type.
        if (!module || module->type_name().empty() || module->is_disabled() || can_make(*module)) continue;
        // The recursion happens in place, so entries keep document order.
        out.push_back({module->title.empty() ? module->type_name() : module->title, module->type_name()});
    }
}

}  // namespace

std::vector<UnavailableModule> find_unavailable_modules(const CContainer& root) {
    std::vector<UnavailableModule> out;
    collect(root, out);
    return out;
}

std::string unavailable_module_message(const UnavailableModule& module) {
    return module.title + " : the module type \"" + module.type_name + "\" is not available in this version";
}

void report_unavailable_modules(const CContainer& root) {
    for (const UnavailableModule& module : find_unavailable_modules(root))
        show_message(unavailable_module_message(module), MessageIcon::warning);
}

}  // namespace tf
