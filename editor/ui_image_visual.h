#pragma once
// The widgets of the image objects: CMyBmpCtrl2 ("Image") shows frames of
// the image its "Filename" names, at the position "Animation Position" x
// 100, and moves like the bitmap widget, writing the position back and
// holding "Mouse Down" while the left button is down. CMyBmpCtrlTinted
// ("Tinted Image") draws a grey image as coverage of a colour made from
// "Saturation" and "Brightness". Editor thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "editor/bmp_ctrl.h"

namespace tf {

class CAnimBitmap;
class control_ob_bitmap;
class CPlugGui;
class ui_module;

// The skin image a file name names: its folder and extension dropped, looked
// up in the skin of the module's container. Null when there is none.
std::shared_ptr<CAnimBitmap> ui_object_image(const ui_module& module, const std::string& file_name, bool grey);

// The tint of "Saturation" s and "Brightness" b (both 0…1): a grey of level
// b, pushed towards a warm amber by s (b x (1, 1 - 0.4 s, 1 - s)).
std::uint32_t tint_colour(double saturation, double brightness);

class CMyBmpCtrl2 : public CMyBmpCtrl {
public:
    // `position`, `filename` and `mouse_down` are feature indices of `object`.
    CMyBmpCtrl2(ui_module& object, int position, int filename, int mouse_down, int frame_count = -1);
    ~CMyBmpCtrl2() override;

    void OnNotify(Notifier* sender, int code, int argument) override;
    Size content_size() const override;
    void open() override;
    void mouse_down(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;
    void paint_self(PaintContext& dc) override;

protected:
    const CAnimBitmap* image() const { return image_.get(); }
    ui_module& object() const { return object_; }
    virtual bool grey_image() const { return false; }
    // Draws the frame of the current position at the image's padding.
    virtual void draw_frame(PaintContext& dc, const CAnimBitmap& image, int frame);

private:
    void load_image();

    ui_module& object_;
    CPlugGui* filename_;
    CPlugGui* mouse_down_;
    CPlugGui* frame_count_;
    std::shared_ptr<CAnimBitmap> image_;
    std::string loaded_name_;
};

class CMyBmpCtrlTinted : public CMyBmpCtrl2 {
public:
    explicit CMyBmpCtrlTinted(ui_module& object);
    ~CMyBmpCtrlTinted() override;
    void OnNotify(Notifier* sender, int code, int argument) override;

protected:
    bool grey_image() const override { return true; }
    void draw_frame(PaintContext& dc, const CAnimBitmap& image, int frame) override;

private:
    CPlugGui* saturation_;
    CPlugGui* brightness_;
};

// "Joystick Image": a drag moves "Position X" (rightward) and "Position Y"
// (upward) by half a hundredth per pixel (a twentieth of that with Ctrl),
// each kept within 0…1; the frame still follows "Animation Position".
class MyBmpCtrl_Joystick : public CMyBmpCtrl2 {
public:
    explicit MyBmpCtrl_Joystick(ui_module& object);
    void mouse_down(const MouseEvent& e) override;
    void mouse_move(const MouseEvent& e) override;
    void mouse_up(const MouseEvent& e) override;

private:
    void move(int index, double delta);
    bool dragging_ = false;
    Point last_;
};

}  // namespace tf
