/*
 * Image widgets for the panel. Each widget finds its skin image through the module's "Filename"
 * pin, sizes itself to one frame plus padding, and paints the frame picked from its position. The
 * widgets listen to their pins: a deleted pin is nulled, and a new file name reloads the image,
 * refits and repaints. Presses write "1" and releases write "0" to the "Mouse Down" pin around the
 * base widget's own handling.
 */
#include "editor/ui_image_visual.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/container.h"
#include "document/skin_bitmap.h"
#include "document/skin_list.h"
#include "document/tessaform_doc.h"
#include "document/ui_module.h"
#include "document/ui_visual_objects.h"
#include "editor/paint_context.h"
#include "editor/skin_draw.h"
#include "editor/skin_frames.h"

namespace tf {

namespace {

// "knobs\big_knob.bmp" names the skin image "big_knob".
std::string image_stem(const std::string& file_name) {
    const std::size_t slash = file_name.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
    const std::size_t dot = stem.find_last_of('.');
    // A leading dot does not count as an extension, so ".hidden" stays whole.
    if (dot != std::string::npos && dot > 0) stem.resize(dot);
    return stem;
}

// A negative feature index gives empty text instead of reading a pin.
std::string pin_text(const ui_module& m, int index) { return index >= 0 ? m.read_text(index) : std::string(); }

// The widget's position is the pin's value x 100.
class pin_position_mapper : public control_mapper {
public:
    explicit pin_position_mapper(CPlugGui* pin) : pin_(pin) {}
    // Values pass through the pin's text. Once drop() has run, writes are ignored, reads give 0
    // and the tool tip is empty.
    void set(float x) override {
        if (pin_) pin_->set_value_text(ui_module::number_text(static_cast<double>(x)));
    }
    float get() const override { return pin_ ? std::strtof(pin_->value_text().c_str(), nullptr) : 0.0f; }
    std::string tool_tip_text() const override { return pin_ ? pin_->hint_text() : std::string(); }
    generic_parameter* watched() const override { return pin_; }
    void drop() override { pin_ = nullptr; }

private:
    CPlugGui* pin_;
};

void listen(CPlugGui* pin, Notifiable* who) {
    if (pin) pin->add_listener(who);
}
void stop_listening(CPlugGui* pin, Notifiable* who) {
    if (pin) pin->remove_listener(who);
}

}  // namespace

std::shared_ptr<CAnimBitmap> ui_object_image(const ui_module& module, const std::string& file_name, bool grey) {
    const std::string stem = image_stem(file_name);
    const CContainer* container = module.parent();
    if (stem.empty() || !container) return nullptr;
    // Skins are held by the document, which is reached through the outermost container. The skin
    // used is the one named by the module's own container.
    const CContainer* top = container;
    while (top->parent()) top = top->parent();
    if (!top->document) return nullptr;
    SkinList& skins = top->document->skins();
    return skins.image(skins.find_skin(container->skin_name), stem, grey ? SKIN_KIND_GREY : SKIN_KIND_COLOUR);
}

std::uint32_t tint_colour(double saturation, double brightness) {
    // Both inputs are clamped, so out-of-range pin values still give a valid colour. For example,
    // s 0.5 and b 0.8 give red 204, green 163 and blue 102, which is 0xCCA366.
    const double s = std::clamp(saturation, 0.0, 1.0), b = std::clamp(brightness, 0.0, 1.0);
    const auto level = [b](double f) { return static_cast<std::uint32_t>(std::lround(255.0 * b * f)); };
    return level(1.0) << 16 | level(1.0 - 0.4 * s) << 8 | level(1.0 - s);
}

// ---- CMyBmpCtrl2

CMyBmpCtrl2::CMyBmpCtrl2(ui_module& object, int position, int filename, int mouse_down, int frame_count)
    : CMyBmpCtrl(image_stem(pin_text(object, filename)), std::make_unique<pin_position_mapper>(object.gui_pin(position))),
      object_(object),
      filename_(object.gui_pin(filename)),
      mouse_down_(object.gui_pin(mouse_down)),
      frame_count_(frame_count >= 0 ? object.gui_pin(frame_count) : nullptr) {
    // Only existing pins are listened to; a negative frame_count index means there is no
    // frame-count pin.
    set_document_object(&object);
    listen(filename_, this);
    listen(mouse_down_, this);
    listen(frame_count_, this);
    const DocRect& r = object.structure_rect;
    // Placed at the module's structure corner with zero size; open() fits the real size once the
    // image is loaded.
    rect = Rect::of({r.left, r.top}, {});
}

CMyBmpCtrl2::~CMyBmpCtrl2() {
    stop_listening(filename_, this);
    stop_listening(mouse_down_, this);
    stop_listening(frame_count_, this);
}

void CMyBmpCtrl2::OnNotify(Notifier* sender, int code, int argument) {
    // Deleted pins are forgotten so no later call reaches them. Every notice still passes on to
    // CMyBmpCtrl afterwards.
    if (code == NOTE_DELETED) {
        if (sender == filename_) filename_ = nullptr;
        if (sender == mouse_down_) mouse_down_ = nullptr;
        if (sender == frame_count_) frame_count_ = nullptr;
    } else if (sender == filename_ && code == NOTE_VALUE_CHANGED) {
        // The image must load before fitting, because the size comes from the image.
        load_image();
        fit_to_content();
        invalidate();
    }
    CMyBmpCtrl::OnNotify(sender, code, argument);
}

void CMyBmpCtrl2::load_image() {
    const std::string name = filename_ ? filename_->value_text() : std::string();
    // Reloads only when the name changed or no image is loaded yet, so a name that found nothing
    // is tried again on each call.
    if (image_ && name == loaded_name_) return;
    loaded_name_ = name;
    image_ = ui_object_image(object_, name, grey_image());
    // Reports the frame count back to the pin; e.g. last_frame 9 writes "10", and a negative
    // last_frame still writes "1".
    if (image_ && frame_count_) frame_count_->set_value_text(std::to_string(std::max(image_->last_frame, 0) + 1));
}

void CMyBmpCtrl2::open() {
    load_image();
    // Loading before the base open and fitting after it makes the first layout use the image's
    // size.
    CMyBmpCtrl::open();
    fit_to_content();
}

Size CMyBmpCtrl2::content_size() const {
    if (!image_) return SIZE_WITHOUT_IMAGE;
    return {image_->padding_left + image_->padding_right + image_->frame_width,
            image_->padding_top + image_->padding_bottom + image_->frame_height};
}

void CMyBmpCtrl2::mouse_down(const MouseEvent& e) {
    // Only a left press on an editable widget sets "Mouse Down"; the release clears it in every
    // case.
    if (e.button == MouseEvent::LEFT && mouse_down_ && !display_only) mouse_down_->set_value_text("1");
    CMyBmpCtrl::mouse_down(e);
}

void CMyBmpCtrl2::mouse_up(const MouseEvent& e) {
    CMyBmpCtrl::mouse_up(e);
    if (mouse_down_) mouse_down_->set_value_text("0");
}

void CMyBmpCtrl2::paint_self(PaintContext& dc) {
    if (!image_) return;
    draw_frame(dc, *image_, animated_frame_index(position(), image_->last_frame));
}

void CMyBmpCtrl2::draw_frame(PaintContext& dc, const CAnimBitmap& img, int frame) {
    // Frames are stacked vertically in the image, so frame 3 of a 40-pixel-high frame starts at
    // source row 120.
    draw_skin_image_gamma(dc.pixels(), img, img.padding_left, img.padding_top, img.frame_width, img.frame_height, 0,
                          frame * img.frame_height);
}

// ---- CMyBmpCtrlTinted

CMyBmpCtrlTinted::CMyBmpCtrlTinted(ui_module& object)
    : CMyBmpCtrl2(object, 0, 1, 4),
      saturation_(object.gui_pin(2)),
      brightness_(object.gui_pin(3)) {
    listen(saturation_, this);
    listen(brightness_, this);
}

CMyBmpCtrlTinted::~CMyBmpCtrlTinted() {
    stop_listening(saturation_, this);
    stop_listening(brightness_, this);
}

// A new saturation or brightness only repaints. The notice then continues to CMyBmpCtrl2, which
// handles the other pins.
void CMyBmpCtrlTinted::OnNotify(Notifier* sender, int code, int argument) {
    if (code == NOTE_DELETED) {
        if (sender == saturation_) saturation_ = nullptr;
        if (sender == brightness_) brightness_ = nullptr;
    } else if (code == NOTE_VALUE_CHANGED && (sender == saturation_ || sender == brightness_)) {
        invalidate();
    }
    CMyBmpCtrl2::OnNotify(sender, code, argument);
}

void CMyBmpCtrlTinted::draw_frame(PaintContext& dc, const CAnimBitmap& img, int frame) {
    // A missing pin reads as saturation 0 and brightness 1, which tints to plain white, 0xFFFFFF.
    const auto read = [](const CPlugGui* p, double fallback) {
        return p ? std::strtod(p->value_text().c_str(), nullptr) : fallback;
    };
    const std::uint32_t tint = tint_colour(read(saturation_, 0.0), read(brightness_, 1.0));
    draw_skin_image_tinted(dc.pixels(), img, tint, img.padding_left, img.padding_top, img.frame_width,
                           img.frame_height, 0, frame * img.frame_height);
}

// ---- MyBmpCtrl_Joystick

MyBmpCtrl_Joystick::MyBmpCtrl_Joystick(ui_module& object)
    : CMyBmpCtrl2(object, control_ob_bitmap_joystick::POSITION, control_ob_bitmap_joystick::FILENAME,
                  control_ob_bitmap_joystick::MOUSE_DOWN) {}

void MyBmpCtrl_Joystick::mouse_down(const MouseEvent& e) {
    // Bypasses CMyBmpCtrl's press handling in favour of its own drag. In display-only mode only
    // the plain CVisualOb press runs, with no capture.
    CVisualOb::mouse_down(e);
    if (display_only) return;
    if (e.button == MouseEvent::LEFT)
        if (CPlugGui* down = object().gui_pin(control_ob_bitmap_joystick::MOUSE_DOWN)) down->set_value_text("1");
    take_capture();
    dragging_ = true;
    last_ = e.at;
}

void MyBmpCtrl_Joystick::move(int index, double delta) {
    CPlugGui* pin = object().gui_pin(index);
    // A missing pin or a zero delta leaves the value unwritten.
    if (!pin || delta == 0.0) return;
    const double v = std::clamp(std::strtod(pin->value_text().c_str(), nullptr) + delta, 0.0, 1.0);
    pin->set_value_text(ui_module::number_text(v));
}

void MyBmpCtrl_Joystick::mouse_move(const MouseEvent& e) {
    if (!dragging_) return;
    // For example, 10 pixels right adds 0.05 to Position X, or 0.01 with Ctrl. An upward move
    // raises Position Y because screen y grows downward.
    const double scale = (e.modifiers & MOD_CONTROL) ? 0.001 : 0.005;
    move(control_ob_bitmap_joystick::POSITION_X, (e.at.x - last_.x) * scale);
    move(control_ob_bitmap_joystick::POSITION_Y, (last_.y - e.at.y) * scale);
    last_ = e.at;
}

void MyBmpCtrl_Joystick::mouse_up(const MouseEvent&) {
    dragging_ = false;
    release_capture();
    if (CPlugGui* down = object().gui_pin(control_ob_bitmap_joystick::MOUSE_DOWN)) down->set_value_text("0");
}

}  // namespace tf
