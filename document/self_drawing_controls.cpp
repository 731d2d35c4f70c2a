/*
 * Gives each owner-drawn control its archive class, adds their behaviour and binds the classes for
 * loading. Envelope, keyboard and wave-shape changes leave the document through static sender
 * hooks that start empty and are assigned elsewhere; while unset, changes stay in the document.
 * The text window keeps printed text as at most 200 lines. The rectangle family writes the module
 * record first and the rectangle after it.
 */
#include "document/self_drawing_controls.h"

#include "document/module_factory.h"
#include "document/module_registry.h"

namespace tf {

// Each class looks its archive class up once by its own stringized name and keeps the reference in
// a function-local static.
#define TF_ARCHIVE_CLASS(Class)                                             \
    const ArchiveClass& Class::archive_class() const {                      \
        static const ArchiveClass& cls = archive_class_named(#Class);       \
        return cls;                                                         \
    }

TF_ARCHIVE_CLASS(Ctl_SelfDrawing)
TF_ARCHIVE_CLASS(Ctl_FreqAn)
TF_ARCHIVE_CLASS(Ctl_FreqResp)
TF_ARCHIVE_CLASS(Ctl_GenProg)
TF_ARCHIVE_CLASS(Ctl_Soundfont_base)
TF_ARCHIVE_CLASS(Ctl_SamplePlay2)
TF_ARCHIVE_CLASS(Ctl_Env_Edit)
TF_ARCHIVE_CLASS(Ctl_Keyboard)
TF_ARCHIVE_CLASS(Ctl_tty)
TF_ARCHIVE_CLASS(Ctl_SelfDrawing2)
TF_ARCHIVE_CLASS(Ctl_Keyboard2)
TF_ARCHIVE_CLASS(Ctl_WaveShape)
TF_ARCHIVE_CLASS(Ctl_WaveShape2)

#undef TF_ARCHIVE_CLASS

// --- Envelope editor ----------------------------------------------------------

std::function<void(Ctl_Env_Edit&)>& Ctl_Env_Edit::shape_sender() {
    // Starts as an empty function; callers test it before calling.
    static std::function<void(Ctl_Env_Edit&)> sender;
    return sender;
}

void Ctl_Env_Edit::open(bool loaded) {
    Ctl_SelfDrawing::open(loaded);
    // Slots are counted from 0 to slot_count - 1; any whose text is empty gets the default point
    // list.
    for (int k = 0; k < slot_count; ++k)
        if (read_value(k).empty()) write_value(k, EnvelopePoints::DEFAULT_TEXT);
}

void Ctl_Env_Edit::on_program_change() {
    Ctl_SelfDrawing::on_program_change();
    // With one program or none in effect, no shape is sent.
    if (program_count_in_effect() <= 1) return;
    if (auto& send = shape_sender()) send(*this);
}

void Ctl_Env_Edit::store_points(const EnvelopePoints& points) {
    // The current slot takes the text without the ordinary value
    // notification (code 1): the envelope hears of it as a new shape.
    refresh_from_engine(points.text());
    // The sender receives the control itself and reads the new shape from it.
    if (auto& send = shape_sender()) send(*this);
}

// --- Keyboard -----------------------------------------------------------------

std::function<void(CUG&, int, int)>& KeyboardNotify::sender() {
    static std::function<void(CUG&, int, int)> s;
    return s;
}

void KeyboardNotify::send(CUG& module, bool down, int key) {
    // A pressed key goes out as code 3, a released one as 4, with the key number unchanged.
    if (auto& s = sender()) s(module, down ? CODE_KEY_DOWN : CODE_KEY_UP, key);
}

// --- Text window --------------------------------------------------------------

void Ctl_tty::print(std::string_view text) {
    static constexpr std::string_view clear_mark = "<CLS>";
    // Each pass drops everything up to and including the first "<CLS>" left and resets the window
    // to one empty line; "ab<CLS>cd" leaves just "cd".
    for (std::size_t at = text.find(clear_mark); at != std::string_view::npos; at = text.find(clear_mark)) {
        text.remove_prefix(at + clear_mark.size());
        lines_.assign(1, std::string());
    }
    append(text);
    notify(NOTE_TEXT_CHANGED, 0);
}

void Ctl_tty::OnMessage(std::int32_t tag, my_input_stream& stream) {
    if (tag == tag_print) print(stream.read_text());
}

void Ctl_tty::append(std::string_view text) {
    for (char c : text) {
        // Carriage returns are skipped, so "\r\n" ends a line once.
        if (c == '\r') continue;
        if (c == '\n') {
            lines_.emplace_back();
            // Past 200 lines the oldest goes; the list is never empty, so back() below always has
            // a line to extend.
            if (lines_.size() > MAX_LINES) lines_.pop_front();
            continue;
        }
        lines_.back() += c;
    }
}

// --- Owner-drawn modules with a rectangle -------------------------------------

void Ctl_SelfDrawing2::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    serialize_cug(ar);
    // The rectangle follows the module record, so the order here is the archive layout.
    serialize_draw_rect(ar);
}

void Ctl_SelfDrawing2::serialize_draw_rect(CArchive& ar) {
    if (ar.IsStoring()) draw_rect.write(ar);
    else draw_rect.read(ar);
}

void Ctl_WaveShape::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    serialize_cug(ar);
    // Storing always writes the rectangle; older archives lack it and keep the default 0, 0, 100,
    // 100.
    if (ar.IsStoring() || ar.archive_version() >= FIRST_VERSION_WITH_RECT) serialize_draw_rect(ar);
}

CPlug2* Ctl_WaveShape::shape_pin() const {
    // Goes by name(), so a pin with its own name counts; the first pin named "shape" wins.
    for (const auto& pin : pins)
        if (pin->name() == "shape") return pin.get();
    return nullptr;
}

std::string Ctl_WaveShape::shape_text() const {
    const CPlug2* pin = shape_pin();
    return pin ? pin->value_text : std::string();
}

std::function<void(CUG&, CPlug2&)>& Ctl_WaveShape::pin_sender() {
    static std::function<void(CUG&, CPlug2&)> sender;
    return sender;
}

void Ctl_WaveShape::store_shape(const std::string& text) {
    CPlug2* pin = shape_pin();
    // No pin or unchanged text sends nothing.
    if (!pin || pin->value_text == text) return;
    // Assigned directly rather than through set_value_text, so only the sender below passes the
    // change on.
    pin->value_text = text;
    if (auto& send = pin_sender()) send(*this, *pin);
}

// --- Bindings -----------------------------------------------------------------

namespace {

// Types and names pair by position, so both lists must keep the same order.
[[maybe_unused]] const bool controls_bound =
    bind_document_classes<Ctl_SelfDrawing, Ctl_FreqAn, Ctl_FreqResp, Ctl_GenProg, Ctl_Soundfont_base, Ctl_SamplePlay2,
                          Ctl_Env_Edit, Ctl_Keyboard, Ctl_tty>({"Ctl_SelfDrawing", "Ctl_FreqAn", "Ctl_FreqResp",
                                                                "Ctl_GenProg", "Ctl_Soundfont_base", "Ctl_SamplePlay2",
                                                                "Ctl_Env_Edit", "Ctl_Keyboard", "Ctl_tty"});
[[maybe_unused]] const bool modules_bound =
    bind_document_classes<Ctl_SelfDrawing2, Ctl_Keyboard2, Ctl_WaveShape, Ctl_WaveShape2>(
        {"Ctl_SelfDrawing2", "Ctl_Keyboard2", "Ctl_WaveShape", "Ctl_WaveShape2"});

// Module types made in code get the class a patch would store for them.
[[maybe_unused]] const bool self_drawing_controls_factories_bound = [] {
    module_registry& registry = module_registry::instance();
    bool all = registry.bind_document_factory("Multistage Env", make_document_as<Ctl_Env_Edit>);
    // The bind call sits left of && so every bind runs even after a failure; the result is true
    // only if all five succeed.
    all = registry.bind_document_factory("WaveShaper", make_document_as<Ctl_WaveShape>) && all;
    all = registry.bind_document_factory("WaveShaper2", make_document_as<Ctl_WaveShape2>) && all;
    all = registry.bind_document_factory("KeyBoard", make_document_as<Ctl_Keyboard2>) && all;
    all = registry.bind_document_factory("MIDI Monitor", make_document_as<Ctl_tty>) && all;
    return all;
}();

}  // namespace

}  // namespace tf
