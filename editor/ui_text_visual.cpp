/*
 * Text widgets that keep no text of their own. The constructor listens to every GUI pin of the
 * module, pin() finds one by index, and every read of text, style, mode or line mode goes through
 * that pin's text. A changed pin repaints the widget, and a style or line-mode change also refits
 * its size. Typing and Backspace rewrite the text pin. CMyListEntry instead shows and cycles the
 * entries of its value pin's list.
 */
#include "editor/ui_text_visual.h"

#include <algorithm>
#include <cstdlib>

#include "base/enum_list.h"
#include "document/container.h"
#include "document/skin_list.h"
#include "document/tessaform_doc.h"
#include "document/ui_visual_objects.h"
#include "editor/document_panel_skin.h"
#include "editor/paint_context.h"

namespace tf {

namespace {

// Splits at each '\n' and drops one trailing '\r' per line. For example, "a\r\nb\n" gives "a", "b"
// and an empty last line, and empty text gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

}  // namespace

CMyTextLabel2::CMyTextLabel2(ui_module& object) : object_(object) {
    set_document_object(&object);
    flags |= VF_FOCUSABLE;
    for (const auto& p : object.pins)
        if (auto* g = dynamic_cast<CPlugGui*>(p.get())) {
            g->add_listener(this);
            watched_.push_back(g);
        }
    const DocRect& r = object.structure_rect;
    rect = Rect::of({r.left, r.top}, {});
}

CMyTextLabel2::~CMyTextLabel2() {
    for (CPlugGui* g : watched_)
        if (g) g->remove_listener(this);
}

CPlugGui* CMyTextLabel2::pin(int index) const {
    for (CPlugGui* g : watched_)
        if (g && g->pin_index == index) return g;
    return nullptr;
}

void CMyTextLabel2::OnNotify(Notifier* sender, int code, int) {
    if (code == NOTE_DELETED) {
        // The notifier is turned back into the pin pointer it was registered as, so its slot can
        // be found and nulled.
        std::replace(watched_.begin(), watched_.end(), static_cast<CPlugGui*>(static_cast<generic_parameter*>(sender)),
                     static_cast<CPlugGui*>(nullptr));
        return;
    }
    if (code != NOTE_VALUE_CHANGED) return;
    // A new style or line mode changes the size; a new text only the paint.
    const CPlugGui* style = pin(control_ob_text::STYLE);
    const CPlugGui* multiline = pin(control_ob_text::MULTILINE);
    if (sender == static_cast<const generic_parameter*>(style) || sender == static_cast<const generic_parameter*>(multiline))
        fit_to_content();
    invalidate();
}

std::string CMyTextLabel2::shown_text() const {
    const CPlugGui* text = pin(control_ob_text::TEXT);
    return text ? text->value_text() : std::string();
}

bool CMyTextLabel2::read_only() const {
    const CPlugGui* mode = pin(control_ob_text::MODE);
    // Mode 1 is read-only; a missing pin or any other value allows editing.
    return mode && std::atoi(mode->value_text().c_str()) == 1;
}

TextStyle CMyTextLabel2::text_style() const {
    // A default TextStyle is returned when there is no container or the outermost container has no
    // document. A missing style pin picks index 0.
    const CContainer* container = object_.parent();
    if (!container) return {};
    const CContainer* top = container;
    while (top->parent()) top = top->parent();
    if (!top->document) return {};
    SkinList& skins = top->document->skins();
    const CPlugGui* style = pin(control_ob_text::STYLE);
    return text_style_of(
        skins.style_by_index(skins.find_skin(container->skin_name), style ? std::atoi(style->value_text().c_str()) : 0));
}

// The size comes from a fixed sample text, so typing never resizes the widget.
Size CMyTextLabel2::content_size() const { return text_extent(SIZE_SAMPLE, text_style()); }

void CMyTextLabel2::open() {
    CVisualOb::open();
    fit_to_content();
}

bool CMyTextLabel2::character(const KeyEvent& e) {
    CPlugGui* text = pin(control_ob_text::TEXT);
    // Only characters from 0x20 to 0xFF, excluding DEL, are accepted, and each is appended as one
    // byte. Anything else is reported as unhandled.
    if (!text || read_only() || e.character < 0x20 || e.character > 0xFF || e.character == 0x7F) return false;
    // The system's 8-bit code page holds the characters up to 0xFF.
    text->set_value_text(text->value_text() + static_cast<char>(e.character));
    return true;
}

bool CMyTextLabel2::key_down(const KeyEvent& e) {
    CPlugGui* text = pin(control_ob_text::TEXT);
    if (!text || read_only() || e.key != Key::BACKSPACE) return false;
    std::string t = text->value_text();
    if (!t.empty()) t.pop_back();
    text->set_value_text(t);
    return true;
}

void CMyTextLabel2::paint_self(PaintContext& dc) {
    const TextStyle style = text_style();
    // For example, a 60×20 widget paints into the box from (3,3) to (57,17).
    const Rect inner{INSET, INSET, rect.width() - INSET, rect.height() - INSET};
    if (style.background >= 0) dc.fill_rect(inner, static_cast<std::uint32_t>(style.background));
    TextStyle plain = style;
    plain.background = -1;
    const CPlugGui* multiline = pin(control_ob_text::MULTILINE);
    const bool many = multiline && std::atoi(multiline->value_text().c_str()) != 0;
    if (!many) {
        std::string line = shown_text();
        std::replace(line.begin(), line.end(), '\n', ' ');
        dc.text(inner, line, plain);
        return;
    }
    // Kept at least 1 so the lines always advance; the last visible line is clipped at the inner
    // bottom.
    const int line_height = std::max(1, text_extent("M", style).height);
    int top = inner.top;
    for (const std::string& line : lines_of(shown_text())) {
        if (top >= inner.bottom) break;
        dc.text({inner.left, top, inner.right, std::min(top + line_height, inner.bottom)}, line, plain);
        top += line_height;
    }
}

// ---- CMyListEntry

CMyListEntry::CMyListEntry(ui_module& object) : CMyTextLabel2(object) {}

std::string CMyListEntry::shown_text() const {
    const CPlugGui* value = pin(control_ob_list::VALUE);
    if (!value) return {};
    // Shows the label of the entry whose value matches; an unmatched value is shown as its raw
    // text.
    const int v = std::atoi(value->value_text().c_str());
    it_enum_list it(value->range());
    for (it.First(); !it.IsDone(); it.Next())
        if (it.Current().value == v) return it.Current().label;
    return value->value_text();
}

void CMyListEntry::mouse_down(const MouseEvent& e) {
    CVisualOb::mouse_down(e);
    CPlugGui* value = pin(control_ob_list::VALUE);
    if (!value || read_only()) return;
    const std::string list = value->range();
    const int n = enum_list_count(list);
    if (n == 0) return;
    const int at = enum_list_position(list, std::atoi(value->value_text().c_str()));
    int next = 0;
    // Steps to the next entry and wraps to the first after the last. A value that is not in the
    // list also restarts at the first entry.
    enum_list_value_at(list, at < 0 || at + 1 >= n ? 0 : at + 1, next);
    value->set_value_text(std::to_string(next));
}

}  // namespace tf
