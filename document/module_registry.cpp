/*
 * Keeps the process-wide table of module types by name, and the file-kind records that give the
 * extraction folder for each kind of embedded file. The registry is built on the first call to
 * instance(), which fills the file kinds and registers the built-in rows. Registration, binding of
 * DSP and document factories, and lookup all use the same name-keyed map. Lookup also accepts "BI"
 * followed by an old type number, resolved by a linear search over the entries.
 */
#include "document/module_registry.h"

#include <charconv>

#include "base/message_box.h"
#include "document/builtin_module_table.h"
#include "document/file_library.h"

namespace tf {

Module_Info::Module_Info(std::string name, std::uint32_t flags_, int old_number_, DspFactory dsp_factory_,
                         DocumentFactory document_factory_)
    : document_factory(std::move(document_factory_)),
      dsp_factory(dsp_factory_),
      flags(flags_),
      old_number(old_number_),
      name_(std::move(name)) {}

Module_Info::~Module_Info() = default;

// Null until a DSP factory has been bound to the type.
ug_base* Module_Info::create_dsp_unit() const { return dsp_factory ? dsp_factory() : nullptr; }

const InterfaceObject& Module_Info::declaration(int index) const {
    // Out-of-range indices get one shared, default-constructed declaration instead of failing.
    static const InterfaceObject none;
    if (index < 0 || static_cast<std::size_t>(index) >= declarations.size()) return none;
    return declarations[static_cast<std::size_t>(index)];
}

module_registry& module_registry::instance() {
    // A function-local object: module units may register or bind during their
    // own static initialisation, before this unit's globals would exist.
    static module_registry registry;
    return registry;
}

module_registry::module_registry() {
    // Twelve records; the folder loops stop before the last, empty one.
    file_kinds_ = {{
        {"*", "default", ""},
        {"wav", "Wave Files", ""},
        {"tf1", "Tessaform Files", ""},
        {"mid", "MIDI Files", ""},
        {"sf2", "SoundFont Files", ""},
        {"dll", "Plugin", ""},
        {"fxb", "VST Bank", ""},
        {"fxp", "VST Inst", ""},
        {"bmp", "Image Files", ""},
        {"png", "Image Files", ""},
        {"*", "Embeddable Files", ""},
        {"", "", ""},
    }};
    register_builtin_types();
}

void module_registry::register_builtin_types() {
    // Built-in types are numbered by row position from 1, with empty rows counted, so later rows
    // keep their numbers.
    int old_number = 1;
    for (const builtin_module_row& row : builtin_module_rows()) {
        std::string_view name = row.name;
        // The end marker stops the walk; rows after it are never registered.
        if (name == BUILTIN_TABLE_END) break;
        // An empty row keeps its number unused; register_module drops it.
        if (!name.empty())
            register_module(std::make_unique<Module_Info>(std::string(name), row.flags | MI_DECLARED_PINS, old_number));
        ++old_number;
    }
    for (const source_unit_module_row& row : source_unit_module_rows()) {
        // Source-unit rows carry their own old number instead of one taken from their position.
        auto entry = std::make_unique<Module_Info>(row.name, row.flags | MI_DECLARED_PINS, row.old_number);
        entry->name_text_number = row.name_text_number;
        register_module(std::move(entry));
    }
}

bool module_registry::register_module(std::unique_ptr<Module_Info> entry) {
    // An entry without a name is refused and freed here.
    if (!entry || entry->name().empty()) return false;
    const std::string& name = entry->name();
    if (entries_.contains(name)) {
        // The first registration wins; the caller still counts as registered.
        show_message("RegisterModule Error. Module found twice. " + name);
        return true;
    }
    std::string key = name;
    // The key is copied first because name refers into the entry that is about to move.
    entries_.emplace(std::move(key), std::move(entry));
    return true;
}

bool module_registry::register_descriptor(const module_descriptor& record) {
    // Descriptor types get old number -1, which name_of_old_number never matches, so "BI<n>"
    // cannot reach them.
    auto entry = std::make_unique<Module_Info>(record.name, record.flags, -1, record.dsp_factory,
                                               record.document_factory);
    entry->name_text_number = record.name_text_number;
    entry->group_text_number = record.group_text_number;
    entry->declarations = record.declarations;
    return register_module(std::move(entry));
}

Module_Info* module_registry::lookup(std::string_view name) const {
    if (auto it = entries_.find(name); it != entries_.end()) return it->second.get();

    // "BI<n>": a type stored by its old number. Only plain decimal digits that
    // fit an int are a number; anything else names no type.
    constexpr std::string_view prefix = "BI";
    if (!name.starts_with(prefix)) return nullptr;
    std::string_view digits = name.substr(prefix.size());
    // Requiring a leading digit refuses a sign that from_chars would accept. Example: "BI-3" stops
    // here, "BI12x" fails the end check, and a number too large for int fails on ec.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return nullptr;
    int n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return nullptr;

    std::string resolved = name_of_old_number(n);
    if (resolved.empty()) return nullptr;
    auto it = entries_.find(resolved);
    return it == entries_.end() ? nullptr : it->second.get();
}

std::string module_registry::name_of_old_number(int n) const {
    // -1 is what archives store for "no type"; it must not pick whichever
    // unnumbered type sorts first.
    if (n < 0) return {};
    // Linear scan in map order; the first entry carrying the number wins.
    for (const auto& [name, entry] : entries_)
        if (entry->old_number == n) return name;
    return {};
}

bool module_registry::bind_dsp(std::string_view name, DspFactory factory, InterfaceList declarations) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    // Replaces any earlier factory and declarations; a name not registered yet gives false.
    it->second->dsp_factory = factory;
    it->second->declarations = std::move(declarations);
    return true;
}

bool module_registry::bind_document_factory(std::string_view name, DocumentFactory factory) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    it->second->document_factory = std::move(factory);
    return true;
}

void module_registry::set_library_path(std::string_view library_path) {
    set_extraction_folder(extraction_folder_for(library_path));
}

std::string module_registry::extraction_folder_for(std::string_view library_path) {
    // The folder ends in the separator the path itself divides with ("\\"
    // when it has none).
    const std::size_t divider = library_path.find_last_of("\\/");
    // Example: for "lib/sounds.dat" the separator is '/', and an empty folder then comes back as
    // "/".
    const char separator = divider == std::string_view::npos ? '\\' : library_path[divider];
    std::string folder = extraction_folder_of(library_path);
    if (folder.empty()) return std::string(1, separator);
    // The folder's last character is overwritten with the chosen separator.
    folder.back() = separator;
    return folder;
}

void module_registry::set_extraction_folder(const std::string& folder) {
    // The twelfth record is unused and stays empty.
    for (std::size_t i = 0; i + 1 < file_kinds_.size(); ++i) file_kinds_[i].folder = folder;
}

const std::string& module_registry::folder_for_kind(std::string_view kind) const {
    for (std::size_t i = 0; i + 1 < file_kinds_.size(); ++i)
        if (file_kinds_[i].extension == kind) return file_kinds_[i].folder;
    // An unknown kind falls back to the first record's folder; "*" also matches that first record,
    // never the later one.
    return file_kinds_[0].folder;
}

}  // namespace tf
