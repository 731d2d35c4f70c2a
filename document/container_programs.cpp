// The container's program operations: switching, naming and copying programs.

#include <cstdio>

#include "document/container.h"
#include "document/container_parameter.h"
#include "document/control.h"
#include "document/ctl_patch_sel.h"

namespace tf {

parameter_cug_xtra& CContainer::builtin_parameter(int id) {
    // at() throws std::out_of_range for ids outside 0..2; each parameter is made once and kept in
    // its slot, so the returned reference stays valid while the container lives.
    auto& slot = builtin_parameters_.at(static_cast<std::size_t>(id));  // ids 0..2 only
    if (!slot) slot = std::make_unique<parameter_cug_xtra>(*this, id);
    return *slot;
}

void CContainer::notify_builtin(int id) {
    // Only parameters already made are told; a notification never creates one.
    if (auto& p = builtin_parameters_[static_cast<std::size_t>(id)]) p->notify(NOTE_VALUE_CHANGED, 0);
}

// A container without a patch manager reads as program 0.
int CContainer::current_program() const { return patch_manager ? patch_manager->current_program : 0; }

void CContainer::set_program(int program) {
    // Out-of-range numbers change nothing and notify no one.
    if (program < 0 || program >= PROGRAM_SLOTS) return;
    ensure_patch_manager().set_current_program(program);
    notify_builtin(parameter_cug_xtra::PROGRAM);
    notify_builtin(parameter_cug_xtra::PROGRAM_NAME);
    // A sub-container with ignore_program_change set keeps its program, and its own nested
    // children are then not reached either.
    for (const auto& child : children) {
        if (auto* sub = dynamic_cast<CContainer*>(child.get())) {
            if (!sub->ignore_program_change) sub->set_program(program);
        } else if (auto* control = dynamic_cast<CControl*>(child.get())) {
            control->on_program_change();
        } else if (auto* select = dynamic_cast<Ctl_PatchSel*>(child.get())) {
            select->on_program_change(program);
        }
    }
    if (program_changed_hook) program_changed_hook(*this, program);
}

std::string CContainer::program_name(int program) const {
    if (patch_manager) return patch_manager->program_name(program);
    // A temporary default manager supplies the default name; -1 becomes program 0 there, which is
    // the current program of a container without a manager.
    return CPatchManager().program_name(program < 0 ? 0 : program);
}

void CContainer::set_program_name(int program, std::string name) {
    CPatchManager& m = ensure_patch_manager();
    // Decided before renaming: -1 and the current number both count as the current program, the
    // only case that notifies.
    const bool current = program < 0 || program == m.current_program;
    m.set_program_name(program, std::move(name));
    if (current) {
        notify_builtin(parameter_cug_xtra::PROGRAM);
        notify_builtin(parameter_cug_xtra::PROGRAM_NAME);
    }
}

void CContainer::copy_current_program(int first, int last) {
    // The range is clamped; if first ends up past last, no names change but copy_current_values
    // still runs.
    if (first < 0) first = 0;
    if (last > PROGRAM_SLOTS - 1) last = PROGRAM_SLOTS - 1;
    CPatchManager& m = ensure_patch_manager();
    // Read once before the loop, so the prefixes never stack: current "Lead" with first 3 and last
    // 5 gives "(Copy 1) Lead", "(Copy 2) Lead", "(Copy 3) Lead".
    const std::string source = m.program_name(-1);
    int k = 1;
    for (int i = first; i <= last; ++i) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "(Copy %d) ", k++);
        m.set_program_name(i, prefix + source);
    }
    copy_current_values(first, last);
}

void CContainer::copy_current_values(int first, int last) {
    // The same containers a program switch reaches.
    for (const auto& child : children) {
        if (auto* sub = dynamic_cast<CContainer*>(child.get())) {
            if (!sub->ignore_program_change) sub->copy_current_values(first, last);
        } else if (auto* control = dynamic_cast<CControl*>(child.get())) {
            control->copy_current_slot(first, last);
        }
    }
    // The patch parameters are copied after the controls of this container and of those nested in
    // it.
    if (patch_manager) patch_manager->copy_programs(first, last);
}

}  // namespace tf
