/*
 * Builds a patch through the document model's own calls and turns each failure, whether an unknown
 * type, a missing pin or a refused connection, into std::runtime_error.
 */
#include "document/patch_assembly.h"

#include <memory>
#include <stdexcept>

#include "document/container.h"
#include "document/cug.h"
#include "document/module_factory.h"
#include "document/plug.h"
#include "document/wiring.h"

namespace tf {

CUG* add_module(CContainer& where, const std::string& type, const std::string& title) {
    std::unique_ptr<CDocOb> made = create_document_object(type);
    auto* module = dynamic_cast<CUG*>(made.get());
    // An object of a type that is not a CUG is refused; made still owns it and frees it.
    if (!module) throw std::runtime_error("cannot make a " + type);
    module->title = title;
    where.add_object(std::move(made));
    return module;
}

CPlug2& pin_named(CUG& module, std::string_view name) {
    CPlug2* p = find_pin_by_name(module, name);
    if (!p) throw std::runtime_error("no pin " + std::string(name) + " on " + module.title);
    return *p;
}

CPlug2& first_spare(CUG& module) {
    // Pins are searched in list order, so the first spare found is returned.
    for (const auto& p : module.pins)
        if (is_spare(*p)) return *p;
    throw std::runtime_error("no spare pin on " + module.title);
}

void wire(CPlug2& from, CPlug2& to) {
    if (!connect(from, to)) throw std::runtime_error("cannot wire " + from.name() + " to " + to.name());
}

}  // namespace tf
