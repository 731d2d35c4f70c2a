/*
 * Implements the user-control document objects, each holding one value per program slot as
 * integers, texts or doubles by its value kind. Reads and writes take a program number, where -1
 * means the slot in effect now. Number slots go through relaxed atomic references so the engine
 * and the editor can share them, while text slots are copied into a published store the engine
 * copies from. Writes to the slot in effect notify listeners and call the process-wide engine
 * sender. Values from the engine arrive through a message link and notify with argument 1.
 * Serialize and open work as a pair: a load that found one stored value marks single_value, and
 * the open pass spreads it over every slot.
 */
#include "document/control.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "document/container.h"
#include "document/line.h"
#include "document/module_registry.h"
#include "document/plug.h"

namespace tf {

// Sizes the value vector from slot_count as it stands during construction.
CControl::CControl(int kind) : value_kind(kind) { resize_slots(); }

const ArchiveClass& CControl::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CControl");
    return cls;
}

std::function<void(CControl&, int)>& CControl::engine_sender() {
    // Empty until assigned; write_value calls it with argument 1 after a change to the slot in
    // effect.
    static std::function<void(CControl&, int)> sender;
    return sender;
}

void CControl::resize_slots() {
    // A negative slot_count gives an empty vector; only the vector of the current kind is sized.
    const auto n = static_cast<std::size_t>(std::max(slot_count, 0));
    switch (value_kind) {
        case KIND_INTEGER: int_values.resize(n); break;
        case KIND_TEXT:
            text_values.resize(n);
            // Text kinds reset the published store to the new size and republish every slot, so
            // the engine's copy matches.
            published_texts_.reset(n);
            publish_all_texts();
            break;
        default: double_values.resize(n); break;
    }
}

int CControl::data_type() const {
    switch (value_kind) {
        case KIND_INTEGER: return PT_ENUM;
        case KIND_TEXT: return PT_TEXT;
        default: return PT_DOUBLE;
    }
}

void CControl::publish_text(std::size_t slot) {
    if (value_kind == KIND_TEXT && slot < text_values.size()) published_texts_.publish(slot, text_values[slot]);
}

void CControl::publish_all_texts() {
    for (std::size_t i = 0; i < text_values.size(); ++i) publish_text(i);
}

void CControl::copy_text_for_engine(int program, std::string& out) const {
    published_texts_.copy(slot_index(program), out);
}

// Answers slot_count when the control has an "Ignore Program Change" pin whose text is anything
// but "1", otherwise 1. Before open, the pins are searched by name on each call; after open, the
// pin found there is used.
int CControl::program_count_in_effect() const {
    if (pins_known_) {
        if (!ignore_program_change_pin_) return 1;
        return ignore_program_change_pin_->value_text == "1" ? 1 : slot_count;
    }
    for (const auto& pin : pins)
        if (pin->name() == "Ignore Program Change") return pin->value_text == "1" ? 1 : slot_count;
    return 1;
}

// A non-negative program is returned as given, even past slot_count; -1 maps to the container's
// current program when the control follows programs and has a parent, otherwise to slot 0.
int CControl::slot_for(int program) const {
    if (program >= 0) return program;
    const CContainer* c = parent();
    return program_count_in_effect() > 1 && c ? c->current_program() : 0;
}

std::size_t CControl::slot_index(int program) const {
    const int i = slot_for(program);
    // Any slot outside 0..slot_count-1 falls back to slot 0.
    return i >= 0 && i < slot_count ? static_cast<std::size_t>(i) : 0;
}

namespace {
// The engine module reads a number slot on the audio thread while the editor
// may write the next value into it: both sides go through these.
template <class T>
T load_slot(const std::vector<T>& values, std::size_t i) {
    // atomic_ref needs a non-const reference, hence the const_cast; relaxed order makes only the
    // single value atomic, with no ordering against other data.
    return std::atomic_ref<T>(const_cast<T&>(values[i])).load(std::memory_order_relaxed);
}
template <class T>
void store_slot(std::vector<T>& values, std::size_t i, T v) {
    std::atomic_ref<T>(values[i]).store(v, std::memory_order_relaxed);
}
}  // namespace

double CControl::double_value(int program) const {
    // An empty vector, as on a control of another kind, reads as 0.
    return double_values.empty() ? 0.0 : load_slot(double_values, slot_index(program));
}

std::int32_t CControl::int_value(int program) const {
    return int_values.empty() ? 0 : load_slot(int_values, slot_index(program));
}

std::string CControl::read_value(int program) const {
    switch (value_kind) {
        case KIND_INTEGER: return int_values.empty() ? std::string() : std::to_string(int_value(program));
        case KIND_TEXT: return text_values.empty() ? std::string() : text_values[slot_index(program)];
        case KIND_DOUBLE: {
            if (double_values.empty()) return {};
            const float v = static_cast<float>(double_value(program));
            char text[64];
            // Float precision, with 3, 2 or 1 decimals by size: 0.5 gives "0.500", 12.345 gives
            // "12.35", 440 gives "440.0"; negative values take three decimals.
            std::snprintf(text, sizeof text, v < 1.0f ? "%.3f" : (v < 100.0f ? "%.2f" : "%.1f"),
                          static_cast<double>(v));
            return text;
        }
        default: return "UnSupported Datatype";
    }
}

void CControl::write_value(int program, const std::string& text) {
    const int slot = slot_for(program);
    // Unlike reads, an out-of-range slot is dropped instead of going to slot 0.
    if (slot < 0 || slot >= slot_count) return;
    const auto i = static_cast<std::size_t>(slot);
    switch (value_kind) {
        // Text that is no number stores 0.
        case KIND_INTEGER: store_slot(int_values, i, static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10))); break;
        case KIND_TEXT:
            // An unchanged text returns before publishing or notifying; numbers notify even when
            // the value is the same.
            if (text_values[i] == text) return;
            text_values[i] = text;
            publish_text(i);
            break;
        default: store_slot(double_values, i, std::strtod(text.c_str(), nullptr)); break;
    }
    // Writes to a slot other than the one in effect (program 5 while program 2 plays) change
    // storage silently.
    if (slot != slot_for(-1)) return;
    notify(NOTE_VALUE_CHANGED, 0);
    if (auto& send = engine_sender()) send(*this, 1);
}

// Receives engine value messages for one control; any other tag is ignored.
class CControl::EngineValueLink : public ui_msg_target {
public:
    explicit EngineValueLink(CControl& control) : control_(control) {}
    void OnMessage(std::int32_t tag, my_input_stream& stream) override {
        if (tag != tag_engine_value) return;
        double value = 0.0;
        stream.Read(&value, sizeof value);
        char text[64];
        // The raw double becomes text with nine significant digits, the form refresh_from_engine
        // parses.
        std::snprintf(text, sizeof text, "%.9g", value);
        control_.refresh_from_engine(text);
    }

private:
    CControl& control_;
};

std::int32_t CControl::engine_value_handle() {
    // Made on first request and kept with the control, so later calls use the same link.
    if (!engine_value_link_) engine_value_link_ = std::make_unique<EngineValueLink>(*this);
    return engine_value_link_->message_handle();
}

void CControl::refresh_from_engine(const std::string& text) {
    // The value always lands in the slot in effect; a slot at or past slot_count drops it.
    const auto i = static_cast<std::size_t>(slot_for(-1));
    if (static_cast<int>(i) >= slot_count) return;
    switch (value_kind) {
        case KIND_INTEGER: store_slot(int_values, i, static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10))); break;
        case KIND_TEXT:
            text_values[i] = text;
            publish_text(i);
            break;
        default: store_slot(double_values, i, std::strtod(text.c_str(), nullptr)); break;
    }
    // Unlike write_value, no engine send follows, so the value is not sent back to the engine.
    notify(NOTE_VALUE_CHANGED, 1);
}

std::string CControl::value_text_for(float x) const {
    switch (data_type()) {
        case PT_ENUM: {
            // The entry at min(trunc(n x), n - 1), as a list entry module picks it.
            it_enum_list it(enum_list());
            const int n = it.Count();
            if (n == 0) return value_text();
            // The entry's value is returned, not its index: a 4-entry list with x 0.6 picks index
            // 2, and x 1.0 is clamped to index 3.
            const int pos = std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
            for (it.First(); !it.IsDone(); it.Next())
                if (it.Current().index == pos) return std::to_string(it.Current().value);
            return value_text();
        }
        case PT_DOUBLE: {
            char text[64];
            // Ten times the normalised value, printed with 17 digits; sliders replace this with
            // their own range.
            std::snprintf(text, sizeof text, "%.17g", static_cast<double>(x) * 10.0);
            return text;
        }
        default: return value_text();
    }
}

void CControl::on_program_change() {
    // Controls holding one value for all programs stay quiet on a switch.
    if (program_count_in_effect() > 1) notify(NOTE_VALUE_CHANGED, 1);
}

void CControl::copy_current_slot(int first, int last) {
    // Copies the slot in effect into first..last, clamped to the stored slots; text slots are
    // republished after the copy.
    const std::size_t from = slot_index(-1);
    first = std::max(first, 0);
    last = std::min(last, slot_count - 1);
    for (int k = first; k <= last; ++k) {
        const auto i = static_cast<std::size_t>(k);
        switch (value_kind) {
            case KIND_INTEGER: int_values[i] = int_values[from]; break;
            case KIND_TEXT:
                text_values[i] = text_values[from];
                publish_text(i);
                break;
            default: double_values[i] = double_values[from]; break;
        }
    }
}

void CControl::pin_value_changed(const CPlug2& pin) {
    // Only these pins change the control's look; any other pin change leaves the panel as it is.
    static constexpr const char* shaping_pins[] = {"Appearance", "Show Readout", "Show Title On Panel", "Lo Value",
                                                   "Hi Value"};
    CContainer* c = parent();
    // A control without a parent has no panel to tell.
    if (!c) return;
    const std::string name = pin.name();
    for (const char* shaping : shaping_pins)
        if (name == shaping) {
            c->child_changed(*this);
            return;
        }
}

void CControl::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    serialize_cug(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(reserved);
        // A file that held one value for every slot is written back so while
        // the slots still agree.
        bool one = single_value;
        switch (value_kind) {
            case KIND_INTEGER: {
                one = one && std::all_of(int_values.begin(), int_values.end(), [&](auto v) { return v == int_values[0]; });
                const std::size_t n = one ? 1 : int_values.size();
                ar.WriteInt(static_cast<std::int32_t>(n));
                for (std::size_t i = 0; i < n; ++i) ar.WriteInt(int_values[i]);
                break;
            }
            case KIND_TEXT: {
                one = one && std::all_of(text_values.begin(), text_values.end(),
                                         [&](const auto& v) { return v == text_values[0]; });
                const std::size_t n = one ? 1 : text_values.size();
                // Texts are counted with WriteCount to match ReadCount on load; numbers use a
                // 32-bit integer count.
                ar.WriteCount(static_cast<std::uint32_t>(n));
                for (std::size_t i = 0; i < n; ++i) ar.WriteText(text_values[i]);
                break;
            }
            default: {
                one = one &&
                      std::all_of(double_values.begin(), double_values.end(), [&](auto v) { return v == double_values[0]; });
                const std::size_t n = one ? 1 : double_values.size();
                ar.WriteInt(static_cast<std::int32_t>(n));
                for (std::size_t i = 0; i < n; ++i) ar.WriteDouble(double_values[i]);
                break;
            }
        }
        panel_rect.write(ar);
        ar.WriteText(hint);
        return;
    }
    const int v = ar.archive_version();
    // Version 18 and older archives carry no values, which leaves the constructor's slots;
    // reserved appears from version 84 and the hint from 61.
    if (v > 18) {
        if (v > 83) reserved = ar.ReadInt();
        std::uint32_t count = 0;
        // Texts come as a text array (its own count); numbers after a 32-bit count.
        if (value_kind == KIND_TEXT) {
            count = ar.ReadCount();
        } else {
            const std::int32_t n = ar.ReadInt();
            // A negative count ends the load with an archive exception.
            if (n < 0) throw CArchiveException(ArchiveError::generic, "negative value count");
            count = static_cast<std::uint32_t>(n);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            // Values past slot_count are still read to keep the stream aligned, then dropped; a
            // shorter list leaves the remaining slots as they were.
            const bool keep = i < static_cast<std::uint32_t>(slot_count);
            switch (value_kind) {
                case KIND_INTEGER: {
                    const std::int32_t x = ar.ReadInt();
                    if (keep) int_values[i] = x;
                    break;
                }
                case KIND_TEXT: {
                    std::string x = ar.ReadText();
                    if (keep) text_values[i] = std::move(x);
                    break;
                }
                default: {
                    const double x = ar.ReadDouble();
                    if (keep) double_values[i] = x;
                    break;
                }
            }
        }
        // Marks a single stored value on a control with several slots, which open then copies into
        // the rest.
        single_value = count == 1 && slot_count > 1;
        publish_all_texts();
    }
    panel_rect.read(ar);
    if (v >= 61) hint = ar.ReadText();
}

void CControl::open(bool loaded) {
    CUG::open(loaded);
    // Caches the pin that program_count_in_effect looks for; from here on, a pin added later is
    // not seen.
    ignore_program_change_pin_ = nullptr;
    for (const auto& pin : pins)
        if (pin->name() == "Ignore Program Change") {
            ignore_program_change_pin_ = pin.get();
            break;
        }
    pins_known_ = true;
    // Spreading happens only after a load that stored a single value.
    if (!loaded || !single_value) return;
    // One stored value stands for every program.
    for (int k = 1; k < slot_count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        switch (value_kind) {
            case KIND_INTEGER: int_values[i] = int_values[0]; break;
            case KIND_TEXT: text_values[i] = text_values[0]; break;
            default: double_values[i] = double_values[0]; break;
        }
    }
    // The texts were copied directly, so the whole store is republished.
    publish_all_texts();
}

namespace {

// The text of a pin of the module, or null when it has no such pin.
const std::string* pin_text(const CUG& module, const char* name) {
    // The first pin with that name wins; the pointer refers into the pin itself.
    for (const auto& pin : module.pins)
        if (pin->name() == name) return &pin->value_text;
    return nullptr;
}

// Enough digits that the text reads back as the same double.
std::string number_text(double v) {
    char text[64];
    // Seventeen significant digits read back as the same double.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

double pin_number(const CUG& module, const char* name, double fallback) {
    const std::string* text = pin_text(module, name);
    // A missing pin gives the fallback; text that is no number gives 0.
    return text ? std::strtod(text->c_str(), nullptr) : fallback;
}

// A slider's value is in the units of its "Lo Value" and "Hi Value"; its
// normalised value is the position between them.
struct SliderControl : CControl {
    SliderControl() : CControl(KIND_DOUBLE) {}
    const ArchiveClass& archive_class() const override {
        static const ArchiveClass& cls = archive_class_named("Ctl_Slider");
        return cls;
    }
    double lo() const { return pin_number(*this, "Lo Value", 0.0); }
    double hi() const { return pin_number(*this, "Hi Value", 10.0); }
    bool is_button() const {
        // Appearance is 1 when the pin is missing; the values 4, 5, 6, 8 and 9 make the slider a
        // button.
        const int appearance = static_cast<int>(pin_number(*this, "Appearance", 1.0));
        return appearance == 4 || appearance == 5 || appearance == 6 || appearance == 8 || appearance == 9;
    }
    // Buttons only know their two ends: a value from outside goes to the
    // nearer one, a tie to the high one.
    double snapped(double v) const {
        if (!is_button()) return v;
        const double low = lo(), high = hi();
        // With lo 0 and hi 10, 4.9 gives 0 and 5 gives 10.
        return std::fabs(v - low) < std::fabs(v - high) ? low : high;
    }
    // Linear and unclamped: lo 0, hi 10 and x 0.25 give 2.5.
    double value_for(float x) const { return lo() + (hi() - lo()) * static_cast<double>(x); }

    float get_normalised() const override {
        const double low = lo(), high = hi();
        // Equal ends read as 0 instead of dividing by zero.
        if (high == low) return 0.0f;
        // With lo 20, hi 20000 and value 10010, the result is 0.5; values outside the ends clamp
        // to 0 or 1.
        const double n = (double_value(-1) - low) / (high - low);
        return static_cast<float>(std::clamp(n, 0.0, 1.0));
    }
    void set_normalised(float x) override { write_value(-1, number_text(snapped(value_for(x)))); }
    void set_value_text(const std::string& text) override {
        if (!is_button()) {
            write_value(-1, text);
            return;
        }
        // Text that is no number goes to the parameter's own rule unchanged.
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // end equals the start when strtod parsed nothing.
        write_value(-1, end == text.c_str() ? text : number_text(snapped(v)));
    }
    std::string value_text_for(float x) const override { return number_text(snapped(value_for(x))); }
    // Display texts always show three decimals, whatever the value text holds.
    std::string display_text_for(float x) const override { return three_decimals(value_for(x)); }
    std::string display_text() const override { return three_decimals(double_value(-1)); }
    void set_range(double low, double high) override {
        // Each pin change rebuilds the visual; the second sees both ends.
        for (const auto& [name, v] : {std::pair{"Lo Value", low}, std::pair{"Hi Value", high}})
            for (const auto& pin : pins)
                if (pin->name() == name) pin->set_value_text(three_decimals(v));
    }

    static std::string three_decimals(double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", v);
        return text;
    }
};
// The list of a list entry is the one its "Choice" pin offers: the pin
// declares none, so it is the list of the input it is wired to, and
// "<none>" while there is none.
struct ComboControl : CControl {
    ComboControl() : CControl(KIND_INTEGER) {}
    const ArchiveClass& archive_class() const override {
        static const ArchiveClass& cls = archive_class_named("Ctl_Combo");
        return cls;
    }
    std::string enum_list() const override {
        std::string list;
        for (const auto& pin : pins)
            if (pin->name() == "Choice") {
                list = list_of(*pin);
                break;
            }
        return list.empty() ? std::string("<none>") : list;
    }

    static std::string list_of(const CPlug2& choice) {
        // A range the pin declares itself wins over any wire.
        if (std::string own = choice.range(); !own.empty()) return own;
        for (const CLine2* wire : choice.connections) {
            const CPlug2* peer = wire ? wire->other_end(&choice) : nullptr;
            // Null wires, wires without another end, and peers that are not enumerations are
            // skipped; so are peers offering an empty list.
            if (!peer || peer->data_type() != PT_ENUM) continue;
            std::string list = peer->range();
            // An auto list on a peer with an owner is replaced by the owner's wired duplicated pin
            // names; any other list is returned as it is.
            if (!list.empty()) return is_auto_list(list) && peer->owner ? auto_list_of(*peer->owner) : list;
        }
        return {};
    }
    // An "{AUTO}" list names the module's duplicated pins that have a wire
    // (the last, unwired one is room for the next).
    static std::string auto_list_of(const CUG& module) {
        std::vector<std::string> names;
        for (const auto& pin : module.pins)
            if ((pin->flags() & PF_AUTO_DUPLICATE) && !pin->connections.empty()) names.push_back(pin->name());
        return build_auto_list_text(names);
    }
};
struct TextControl : CControl {
    TextControl() : CControl(KIND_TEXT) {}
    const ArchiveClass& archive_class() const override {
        static const ArchiveClass& cls = archive_class_named("Ctl_Text");
        return cls;
    }
};
// Runs at static initialisation and binds each class to the archive name at the same position in
// the list.
[[maybe_unused]] const bool control_bound =
    bind_document_classes<CControl, SliderControl, ComboControl, TextControl>({"CControl", "Ctl_Slider", "Ctl_Combo", "Ctl_Text"});

// The user controls made in code (not read from an archive) get their control
// classes too; the caller gives them their type, pins and open pass.
template <class T>
std::unique_ptr<CDocOb> make_control(const Module_Info&) {
    return std::make_unique<T>();
}
[[maybe_unused]] const bool control_factories_bound = [] {
    module_registry& registry = module_registry::instance();
    bool all = registry.bind_document_factory("Slider", make_control<SliderControl>);
    // The binding is called before && all, so each factory is bound even after one fails, and all
    // still records whether every one succeeded.
    all = registry.bind_document_factory("List Entry", make_control<ComboControl>) && all;
    all = registry.bind_document_factory("Text Entry", make_control<TextControl>) && all;
    return all;
}();
}  // namespace

}  // namespace tf
