#pragma once
// CMyTtyCtrl: the text window of Ctl_tty, in the skin's "tty" font; the last
// lines that fit are shown, newest at the bottom. Editor thread only.

#include "editor/visual_ob.h"

namespace tf {

class Ctl_tty;

class CMyTtyCtrl : public CVisualOb {
public:
    explicit CMyTtyCtrl(Ctl_tty& tty);
    ~CMyTtyCtrl() override;
    void OnNotify(Notifier* sender, int code, int argument) override;
    void paint_self(PaintContext& dc) override;

private:
    Ctl_tty* tty_;
};

}  // namespace tf
