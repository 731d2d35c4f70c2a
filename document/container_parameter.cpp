/*
 * Implements the three built-in parameters of a container (skin, program and program name) as
 * text-valued parameters that read from and write to the container they were made for. The skin
 * parameter works on an index into a list of skin names. That list comes from an installable
 * source when one is set. Otherwise it comes from the root document's skin list, with the
 * container's own skin appended when absent. Program and program name go through the container's
 * program operations, which send the change notifications.
 */
#include "document/container_parameter.h"

#include <algorithm>
#include <cstdlib>

#include "base/pin_types.h"
#include "document/container.h"
#include "document/skin_list.h"
#include "document/tessaform_doc.h"

namespace tf {

namespace {
// The skins of the container's document, and always the container's own.
std::vector<std::string> skin_names(const CContainer& c) {
    // A source set through skin_names_source replaces the lookup below entirely, and the
    // container's own skin is then not added.
    if (auto& source = parameter_cug_xtra::skin_names_source()) return source(c);
    // Climbs to the root container, the only one that carries the document pointer.
    const CContainer* top = &c;
    while (top->parent()) top = top->parent();
    std::vector<std::string> names;
    if (top->document) names = top->document->skins().names();
    // Appended when no listed name compares equal under skin_names_equal, so the list holds the
    // current skin even when the document lacks it.
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return skin_names_equal(n, c.skin_name); }))
        names.push_back(c.skin_name);
    return names;
}
// Joins with commas and no spaces; an empty vector gives an empty string.
std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ',';
        out += names[i];
    }
    return out;
}
}  // namespace

// One process-wide source, empty until a caller assigns it; once assigned, every container's skin
// list comes from it.
std::function<std::vector<std::string>(const CContainer&)>& parameter_cug_xtra::skin_names_source() {
    static std::function<std::vector<std::string>(const CContainer&)> source;
    return source;
}

std::string parameter_cug_xtra::name() const {
    switch (id_) {
        case SKIN: return "Skin";
        case PROGRAM: return "Program";
        case PROGRAM_NAME: return "Program Name";
        default: return "error";
    }
}

// Program name is a text parameter; skin and program are both enumerations.
int parameter_cug_xtra::data_type() const { return id_ == PROGRAM_NAME ? PT_TEXT : PT_ENUM; }

std::string parameter_cug_xtra::value_text() const {
    switch (id_) {
        case SKIN: {
            const auto names = skin_names(container_);
            // The skin value is the position of the current name in the list, found by exact
            // comparison, and reads 0 when absent: names {default, dark} with skin dark gives "1".
            const auto it = std::find(names.begin(), names.end(), container_.skin_name);
            return std::to_string(it == names.end() ? 0 : it - names.begin());
        }
        case PROGRAM: return std::to_string(container_.current_program());
        case PROGRAM_NAME: return container_.program_name(-1);
        default: return "error";
    }
}

void parameter_cug_xtra::set_value_text(const std::string& text) {
    switch (id_) {
        case SKIN: {
            const auto names = skin_names(container_);
            // Text that is no number parses as 0; an index outside the list changes nothing and
            // sends no notification.
            const long i = std::strtol(text.c_str(), nullptr, 10);
            if (i >= 0 && static_cast<std::size_t>(i) < names.size()) {
                container_.skin_name = names[static_cast<std::size_t>(i)];
                notify(NOTE_VALUE_CHANGED, 0);
                // Listeners of this parameter hear first, then every panel of the container
                // rebuilds with the new skin.
                container_.view_events.notify(NOTE_REFRESH_ALL, 0);
            }
            break;
        }
        // Non-numeric text parses as program 0; set_program ignores numbers outside
        // 0..PROGRAM_SLOTS-1.
        case PROGRAM: container_.set_program(static_cast<int>(std::strtol(text.c_str(), nullptr, 10))); break;
        // -1 renames whichever program is current.
        case PROGRAM_NAME: container_.set_program_name(-1, text); break;
        default: break;
    }
}

std::string parameter_cug_xtra::enum_list() const {
    switch (id_) {
        case SKIN: return join(skin_names(container_));
        case PROGRAM: return "range 0,127";
        case PROGRAM_NAME: {
            std::vector<std::string> names;
            // One name per program slot: the stored name, or the default pattern where none is
            // stored.
            for (int i = 0; i < PROGRAM_SLOTS; ++i) names.push_back(container_.program_name(i));
            return join(names);
        }
        default: return {};
    }
}

}  // namespace tf
