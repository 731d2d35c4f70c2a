#pragma once
// CMyBmpCtrl: a painted widget showing a position 0…100 with frames of a
// skin image (knobs, sliders, buttons, LEDs). Input arrives with the
// widgets' own step; here it shows its parameter's value.

#include <string>

#include "editor/visual_ob.h"

namespace tf {

class generic_parameter;

class CMyBmpCtrl : public CVisualOb {
public:
    static constexpr Size SIZE_WITHOUT_IMAGE{20, 20};

    // `watched` may be null (a widget bound to nothing shows position 0).
    CMyBmpCtrl(std::string image_name, generic_parameter* watched);
    ~CMyBmpCtrl() override;

    const std::string& image_name() const { return image_name_; }
    float position() const { return position_; }
    void set_position(float p);

    void OnNotify(Notifier* sender, int code, int argument) override;
    Size content_size() const override;
    void paint_self(PaintContext& dc) override;

private:
    void read_parameter();

    std::string image_name_;
    generic_parameter* watched_;
    float position_ = 0.0f;
};

}  // namespace tf
