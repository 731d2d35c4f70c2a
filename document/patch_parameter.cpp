/*
 * Keeps a value for each of the 128 program slots of a patch parameter, shows it through a relay
 * and a notifying variable, and exchanges it with an engine-side twin as tagged messages on the
 * manager's queue. The base class handles the MIDI controller, the relay binding, message dispatch
 * and the version-guarded base record. Explicit specialisations give each value type its
 * persistence id, stream encoding, normalisation and text. Shared template methods route every
 * change through show: editor edits (on_control_changed), engine values (receive_value), host
 * values (set_normalised) and program loads (apply_program). A stored record is the base part
 * followed by the type code, a slot count and the values, and loading reads it back in that order.
 */
#include "document/patch_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "document/patch_manager.h"
#include "document/plug.h"

namespace tf {

namespace {
// Message tags shared with the engine side: "ppc" carries a flag byte and a value in both
// directions, "CCID" sends a controller id out, "meta" sends the enum list out, and "lern" arrives
// carrying a controller id to store.
constexpr std::int32_t TAG_PPC = make_tag("ppc");
constexpr std::int32_t TAG_CCID = make_tag("CCID");
constexpr std::int32_t TAG_META = make_tag("meta");
constexpr std::int32_t TAG_LERN = make_tag("lern");

int enum_count(const std::string& list) { return it_enum_list(list).Count(); }
// Returns the index of the first entry whose value matches. It gives 0 both when nothing matches
// and when the first entry matches, so an unknown value normalises as the first position.
int enum_position(const std::string& list, int value) {
    it_enum_list it(list);
    for (it.First(); !it.IsDone(); it.Next())
        if (it.Current().value == value) return it.Current().index;
    return 0;
}
// Copies the entry at position `pos` into the caller's `out` and returns a pointer to that
// storage, so the result lives only as long as `out`. Returns nullptr when no entry has that
// index.
const enum_entry* enum_at(const std::string& list, int pos, enum_entry& out) {
    it_enum_list it(list);
    for (it.First(); !it.IsDone(); it.Next())
        if (it.Current().index == pos) {
            out = it.Current();
            return &out;
        }
    return nullptr;
}
}  // namespace

std::string float_value_text(float v) {
    const float m = std::fabs(v);
    // Picks the precision from the magnitude and builds the format at run time. For example, 0.05
    // gives "%.4f" and "0.0500", 3.14159 gives "%.2f" and "3.14", and -12.34 gives "%.1f" and
    // "-12.3".
    const int decimals = m < 0.1f ? 4 : (m <= 10.0f ? 2 : 1);
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", decimals);
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<double>(v));
    return text;
}

// ---- base

int PatchParameter_base::current_program() const { return manager ? manager->current_program : 0; }
// Reads and edits made by the user go through this index, so a parameter that ignores program
// changes always uses slot 0. Values from the engine and the host index by current_program()
// directly.
int PatchParameter_base::program_index() const { return ignore_program_change ? 0 : current_program(); }

// Does nothing when there is no manager or it has no engine queue. Edits send flag 0 and program
// loads send flag 1, followed by the value of the program_index() slot.
void PatchParameter_base::send_to_engine(std::uint8_t flag) const {
    lock_free_fifo* q = manager ? manager->engine_queue() : nullptr;
    if (!q) return;
    my_msg_que_output_stream s(*q, message_handle(), TAG_PPC, my_msg_que_output_stream::Delivery::latest_wins);
    s.write_byte(flag);
    write_value(s);
}

// An unchanged id returns early, so nothing is resent. The new id is stored even when no engine
// queue exists, and is then only persisted.
void PatchParameter_base::set_midi_controller_id(int id) {
    if (id == midi_controller_id_) return;
    midi_controller_id_ = id;
    lock_free_fifo* q = manager ? manager->engine_queue() : nullptr;
    if (!q) return;
    my_msg_que_output_stream s(*q, message_handle(), TAG_CCID, my_msg_que_output_stream::Delivery::latest_wins);
    s.write_int(id);
}

// Only the first relay binds. Binding null while unbound still returns true and leaves the slot
// free. The current text is pushed at once so the relay starts in step with the value.
bool PatchParameter_base::attach_control(PatchParameterRelay* r) {
    if (relay_) return false;
    relay_ = r;
    if (relay_) relay_->push_value_text(value_text());
    return true;
}

// Tags other than "ppc" and "lern" are ignored.
void PatchParameter_base::OnMessage(std::int32_t tag, my_input_stream& s) {
    if (tag == TAG_PPC) receive_value(s);
    else if (tag == TAG_LERN) set_midi_controller_id(s.read_int());
}

// Storing writes every field. Loading reads only the fields whose version guard the archive
// passes, so an older archive leaves the later fields at their defaults. The two orders must stay
// in step with each other.
void PatchParameter_base::serialize_base(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(key);
        ar.WriteObject(pin);
        ar.WriteText(name);
        ar.WriteByte(ignore_program_change ? 1 : 0);
        ar.WriteInt(midi_controller_id_);
        ar.WriteByte(hidden_from_host ? 1 : 0);
        return;
    }
    const int v = ar.archive_version();
    key = ar.ReadInt();
    // The object read is cast to CPlug2, so an object of another class leaves pin null.
    if (v > 95310) pin = dynamic_cast<CPlug2*>(ar.ReadObject("CPlug2"));
    if (v > 95390) name = ar.ReadText();
    if (v > 95400) {
        ignore_program_change = ar.ReadByte() != 0;
        midi_controller_id_ = ar.ReadInt();
    }
    if (v > 95600) hidden_from_host = ar.ReadByte() != 0;
}

void PatchParameter_base::serialize(CArchive& ar) { serialize_base(ar); }

// ---- per-type pieces

template <>
int PatchParameterEnum::persistence_id() const { return 0; }
// These ids must match the cases of make_patch_parameter, so that a stored id rebuilds the same
// class.
template <>
int PatchParameterText::persistence_id() const { return 1; }
template <>
int PatchParameterFloat::persistence_id() const { return 6; }
template <>
int PatchParameterEnum::data_type_code() const { return PT_ENUM; }
template <>
int PatchParameterText::data_type_code() const { return PT_TEXT; }
template <>
int PatchParameterFloat::data_type_code() const { return PT_FLOAT; }
template <>
int PatchParameterEnum::engine_class_id() const { return 21; }
template <>
int PatchParameterText::engine_class_id() const { return 20; }
template <>
int PatchParameterFloat::engine_class_id() const { return 22; }

namespace {
// The 16-bit value goes through an unsigned word and back, which keeps its bits. For example, -1
// is stored as 0xFFFF and is read back as -1.
void archive_value(CArchive& ar, std::int16_t& v) {
    if (ar.IsStoring()) ar.WriteWord(static_cast<std::uint16_t>(v));
    else v = static_cast<std::int16_t>(ar.ReadWord());
}
void archive_value(CArchive& ar, float& v) {
    if (ar.IsStoring()) ar.WriteFloat(v);
    else v = ar.ReadFloat();
}
void archive_value(CArchive& ar, std::string& v) {
    if (ar.IsStoring()) ar.WriteText(v);
    else v = ar.ReadText();
}
}  // namespace

// Each writer must mirror its reader, because receive_value decodes the "ppc" payload with
// read_value_from after the flag byte.
template <>
void PatchParameterEnum::write_value_to(my_output_stream& s, const std::int16_t& v) { s.write_short(v); }
template <>
void PatchParameterText::write_value_to(my_output_stream& s, const std::string& v) { s.write_text(v); }
template <>
void PatchParameterFloat::write_value_to(my_output_stream& s, const float& v) { s.write_float(v); }
template <>
std::int16_t PatchParameterEnum::read_value_from(my_input_stream& s) { return s.read_short(); }
template <>
std::string PatchParameterText::read_value_from(my_input_stream& s) { return s.read_text(); }
template <>
float PatchParameterFloat::read_value_from(my_input_stream& s) { return s.read_float(); }

// The enum sends its list text, the float sends low then high, and the text type sends nothing.
template <>
void PatchParameterEnum::write_meta(my_output_stream& s) const { s.write_text(meta.list); }
template <>
void PatchParameterText::write_meta(my_output_stream&) const {}
template <>
void PatchParameterFloat::write_meta(my_output_stream& s) const {
    s.write_float(meta.low);
    s.write_float(meta.high);
}

template <>
float PatchParameterEnum::get_normalised() const {
    // The list position is scaled over n - 1 steps. For example, with 5 entries, the entry at
    // position 2 gives 2 / 4 = 0.5. Lists with fewer than 2 entries always give 0.
    const int n = enum_count(meta.list);
    if (n < 2) return 0.0f;
    return static_cast<float>(enum_position(meta.list, current_value())) / static_cast<float>(n - 1);
}
template <>
float PatchParameterText::get_normalised() const { return 0.0f; }
template <>
float PatchParameterFloat::get_normalised() const { return (current_value() - meta.low) / (meta.high - meta.low); }

template <>
std::int16_t PatchParameterEnum::denormalise(float x) const {
    const int n = enum_count(meta.list);
    if (n == 0) return 0;
    // Truncation followed by a clamp maps x onto a position. For example, with 5 entries, x = 0.5
    // gives 2 and x = 1.0 gives 5, clamped to 4. A position missing from the list yields 0.
    const int pos = std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
    enum_entry e;
    return enum_at(meta.list, pos, e) ? static_cast<std::int16_t>(e.value) : std::int16_t{0};
}
// Text has no scale, so the host's number leaves the current text as it is.
template <>
std::string PatchParameterText::denormalise(float) const { return current_value(); }
template <>
float PatchParameterFloat::denormalise(float x) const { return meta.low + (meta.high - meta.low) * x; }

template <>
std::string PatchParameterEnum::value_text() const {
    enum_entry e;
    const int v = current_value();
    it_enum_list it(meta.list);
    for (it.First(); !it.IsDone(); it.Next())
        if (it.Current().value == v) return it.Current().label;
    return {};
}
template <>
std::string PatchParameterText::value_text() const { return current_value(); }
template <>
std::string PatchParameterFloat::value_text() const { return float_value_text(current_value()); }

template <>
void PatchParameterEnum::set_value_text(const std::string& text) {
    on_control_changed(static_cast<std::int16_t>(std::strtol(text.c_str(), nullptr, 10)));
}
template <>
void PatchParameterText::set_value_text(const std::string& text) { on_control_changed(text); }
template <>
void PatchParameterFloat::set_value_text(const std::string& text) {
    on_control_changed(std::strtof(text.c_str(), nullptr));
}

template <>
void PatchParameterEnum::send_meta() {
    lock_free_fifo* q = manager ? manager->engine_queue() : nullptr;
    if (!q) return;
    my_msg_que_output_stream s(*q, message_handle(), TAG_META, my_msg_que_output_stream::Delivery::latest_wins);
    write_meta(s);
}
template <>
void PatchParameterText::send_meta() {}
template <>
void PatchParameterFloat::send_meta() {}

// ---- shared behaviour

namespace {
// show pushes these texts to the relay. For an enum this is the number, whereas value_text gives
// the label.
std::string as_text(std::int16_t v) { return std::to_string(v); }
std::string as_text(float v) { return float_value_text(v); }
const std::string& as_text(const std::string& v) { return v; }
}  // namespace

template <class T, class M>
void PatchParameter<T, M>::show(const T& v) {
    value = v;
    if (relay_) relay_->push_value_text(as_text(v));
    variable.notify(NOTE_VALUE_CHANGED, updating ? 1 : 0);
}

template <class T, class M>
void PatchParameter<T, M>::on_control_changed(const T& v) {
    T& slot = values[static_cast<std::size_t>(program_index())];
    if (v == slot) return;
    slot = v;
    show(v);
    send_to_engine(0);
}

template <class T, class M>
void PatchParameter<T, M>::apply_program() {
    // updating stays 1 across show and the send, so listeners of this notification see a program
    // load rather than an edit.
    updating = 1;
    show(current_value());
    send_to_engine(1);
    updating = 0;
}

template <class T, class M>
void PatchParameter<T, M>::receive_value(my_input_stream& s) {
    // The flag byte from the engine becomes updating for the duration of show. The value goes to
    // the current program's slot even when program changes are ignored, and it is not echoed back.
    updating = s.read_byte();
    const T v = read_value_from(s);
    values[static_cast<std::size_t>(current_program())] = v;
    show(v);
    updating = 0;
}

template <class T, class M>
void PatchParameter<T, M>::set_normalised(float x) {
    // Host values are stored and shown but not sent to the engine.
    const T v = denormalise(x);
    values[static_cast<std::size_t>(current_program())] = v;
    show(v);
}

template <class T, class M>
void PatchParameter<T, M>::copy_program(int from, int first, int last) {
    // A source outside 0..127 copies nothing. The target range is clamped, so first = -5 and last
    // = 200 copy into slots 0 to 127, and last < first copies nothing.
    if (from < 0 || from >= PROGRAM_SLOTS) return;
    first = std::max(first, 0);
    last = std::min(last, PROGRAM_SLOTS - 1);
    for (int i = first; i <= last; ++i) values[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(from)];
}

template <class T, class M>
void PatchParameter<T, M>::write_value(my_output_stream& s) const {
    write_value_to(s, current_value());
}

template <class T, class M>
void PatchParameter<T, M>::serialize(CArchive& ar) {
    // The base part comes first, then the type code, the slot count and each value.
    serialize_base(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(data_type_code());
        ar.WriteInt(PROGRAM_SLOTS);
        for (T& v : values) archive_value(ar, v);
        return;
    }
    ar.ReadInt();  // the data type: the class already says it
    const std::int32_t n = ar.ReadInt();
    // A negative count is rejected. All n values are read to keep the archive position, but only
    // the first 128 are kept. A shorter list leaves the remaining slots as they were.
    if (n < 0) throw CArchiveException(ArchiveError::generic, "negative program count");
    for (std::int32_t i = 0; i < n; ++i) {
        T v{};
        archive_value(ar, v);
        if (i < PROGRAM_SLOTS) values[static_cast<std::size_t>(i)] = std::move(v);
    }
    // The shown value is resynchronised to the loaded slot without notifying anyone.
    value = current_value();
}

template <class T, class M>
void PatchParameter<T, M>::serialize_programs(CArchive& ar, int first, int last) {
    if (ar.IsStoring()) {
        // Stores the clamped range. For example, first = 120 and last = 200 write a count of 8
        // followed by slots 120 to 127. When last < first, a count of 0 is written.
        first = std::max(first, 0);
        last = std::min(last, PROGRAM_SLOTS - 1);
        ar.WriteInt(std::max(0, last - first + 1));
        for (int i = first; i <= last; ++i) archive_value(ar, values[static_cast<std::size_t>(i)]);
        return;
    }
    const std::int32_t n = ar.ReadInt();
    if (n < 0) throw CArchiveException(ArchiveError::generic, "negative program count");
    for (std::int32_t i = 0; i < n; ++i) {
        T v{};
        archive_value(ar, v);
        // 64-bit arithmetic keeps first + i from overflowing. Slots outside 0..127 are read and
        // dropped.
        const std::int64_t slot = static_cast<std::int64_t>(first) + i;
        if (slot >= 0 && slot < PROGRAM_SLOTS) values[static_cast<std::size_t>(slot)] = std::move(v);
    }
    const int cur = current_program();
    // The unclamped first and last decide whether the current program was touched. When it was, it
    // is shown and sent again with flag 1.
    if (cur >= first && cur <= last) apply_program();
}

// The shared template bodies are defined in this file, so these three instantiations are the only
// ones that link.
template class PatchParameter<std::int16_t, MetaData_enum>;
template class PatchParameter<std::string, MetaData_filename>;
template class PatchParameter<float, MetaData_float>;

// An unknown id returns null for the caller to handle.
std::unique_ptr<PatchParameter_base> make_patch_parameter(int persistence_id) {
    switch (persistence_id) {
        case 0: return std::make_unique<PatchParameterEnum>();
        case 1: return std::make_unique<PatchParameterText>();
        case 6: return std::make_unique<PatchParameterFloat>();
        default: return nullptr;
    }
}

}  // namespace tf
