/*
 * Free helpers that let compile fill in what the short patch text leaves out. nearest_type_names
 * scores every registered module type name by case-blind edit distance, and did_you_mean turns its
 * result into the tail of an error message. setting_value and list_labels both walk a list pin's
 * range through it_enum_list: one turns a written word into the value text stored on the pin, the
 * other shows the choices when that fails. open_container_edge changes the "IO Mod" pin and its
 * partner in place, and each call uses up one spare pair and creates the next.
 */
#include "document/patch_text_short.h"

#include <algorithm>
#include <cctype>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "document/cug.h"
#include "document/module_factory.h"
#include "document/module_registry.h"
#include "document/plug.h"
#include "document/wiring.h"

namespace tf {

namespace {

// Lowers byte by byte; the cast to unsigned char keeps bytes above 127 from reaching std::tolower
// as negative values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Levenshtein distance kept in one row: before step i, row[j] is the distance between the first
// i-1 characters of a and the first j of b, and diagonal holds the old row[j-1]. Example: "saw"
// against "sawx" gives 1, one insertion.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // Deletion, insertion, or a substitution that costs nothing when the two characters
            // match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// List texts are written with blanks after their commas ("Saw, Ramp").
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    // A text of blanks alone trims to empty.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool is_integer(const std::string& word) {
    // A sign is skipped only when more follows, so "-" and "+" alone are not integers, nor is the
    // empty word; "-12" is.
    std::size_t at = word.size() > 1 && (word[0] == '-' || word[0] == '+') ? 1 : 0;
    return at < word.size() && word.find_first_not_of("0123456789", at) == std::string::npos;
}

}  // namespace

std::vector<std::string> nearest_type_names(std::string_view name) {
    // Long names forgive more typing slips; a third of the name, at least two.
    const std::string wanted = lower(name);
    // Example: "Oscilator" (9 letters) allows distance 3; "Saw" (3 letters) would allow 1 but is
    // raised to 2.
    const std::size_t limit = std::max<std::size_t>(2, wanted.size() / 3);
    std::vector<std::pair<std::size_t, std::string>> close;
    for (const auto& [type_name, entry] : module_registry::instance().entries()) {
        const std::size_t d = edit_distance(wanted, lower(type_name));
        if (d <= limit) close.emplace_back(d, type_name);
    }
    // Stable, so names at the same distance keep the registry's order.
    std::stable_sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < close.size() && i < 3; ++i) names.push_back(close[i].second);
    return names;
}

std::string did_you_mean(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string text = " did you mean ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Example: A, B, C gives " did you mean 'A', 'B' or 'C'?".
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += "'" + names[i] + "'";
    }
    return text + "?";
}

std::string pin_names(const CUG& module) {
    std::string text;
    for (const auto& pin : module.pins) {
        if (!text.empty()) text += ", ";
        text += "\"" + pin->name() + "\"";
    }
    // A module with no pins shows as none.
    return text.empty() ? "none" : text;
}

// Tried in order: a pin that is not a list, or has an automatic list, keeps the word; then an
// exact label match; then a case-blind label match, so an exact match wins between labels
// differing only in case; then a number that is itself one of the list's values.
std::optional<std::string> setting_value(const CPlug2& pin, const std::string& word) {
    if (pin.data_type() != PT_ENUM) return word;
    const std::string list = pin.range();
    if (is_auto_list(list)) return word;
    it_enum_list entries(list);
    for (entries.First(); !entries.IsDone(); entries.Next())
        if (trimmed(entries.Current().label) == word) return std::to_string(entries.Current().value);
    for (entries.First(); !entries.IsDone(); entries.Next())
        if (lower(trimmed(entries.Current().label)) == lower(word)) return std::to_string(entries.Current().value);
    if (is_integer(word)) {
        try {
            // A number too large for int makes std::stoi throw out_of_range, which falls through
            // to the empty result.
            if (entries.IsValueInList(std::stoi(word))) return word;
        } catch (const std::out_of_range&) {
        }
    }
    return std::nullopt;
}

std::string list_labels(const CPlug2& pin) {
    it_enum_list entries(pin.range());
    std::string text;
    int shown = 0;
    for (entries.First(); !entries.IsDone(); entries.Next()) {
        // The 41st entry ends the text with ", ..." so at most forty labels are shown.
        if (++shown > 40) return text + ", ...";
        if (!text.empty()) text += ", ";
        text += trimmed(entries.Current().label);
    }
    return text;
}

CPlugIO2* open_container_edge(CUG& io_module, bool input, int data_type, const std::string& name) {
    CPlugIO2* spare = nullptr;
    // Takes the first pin, in pin order, that is a spare still in the container-IO direction.
    for (const auto& pin : io_module.pins)
        if (auto* io = dynamic_cast<CPlugIO2*>(pin.get()); io && is_spare(*io) && io->io_direction == DR_CONTAINER_IO) {
            spare = io;
            break;
        }
    if (!spare) return nullptr;
    // An input edge has the "IO Mod" pin feeding the inside, so it becomes an output here and its
    // partner on the container becomes an input; an output edge is the reverse.
    spare->io_direction = input ? DR_OUT : DR_IN;
    spare->io_data_type = data_type;
    CPlugIO2* partner = spare->partner;
    // The partner is changed only while it is still in the container-IO direction.
    if (partner && partner->io_direction == DR_CONTAINER_IO) {
        partner->io_direction = input ? DR_IN : DR_OUT;
        partner->io_data_type = data_type;
    }
    // The next spare on each side, paired, made from the same declarations.
    CPlugIO2* new_partner = nullptr;
    // The new pins take the same indices and declarations as the pair just used; they are linked
    // only when both were made, so with no partner owner the new spare stays unpaired.
    if (partner && partner->owner)
        new_partner = dynamic_cast<CPlugIO2*>(&create_pin(*partner->owner, partner->pin_index, partner->declaration()));
    auto* new_spare = dynamic_cast<CPlugIO2*>(&create_pin(io_module, spare->pin_index, spare->declaration()));
    if (new_spare && new_partner) {
        new_spare->partner = new_partner;
        new_partner->partner = new_spare;
    }
    spare->set_name(name);
    return spare;
}

}  // namespace tf
