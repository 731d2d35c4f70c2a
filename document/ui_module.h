#pragma once
// ui_module: the common ground of the editor-side modules. It finds its pins
// by feature index, reads and writes their values in the types the features
// declare, and keeps the busy flag that stops a module from reacting to the
// echo of its own writes. Editor thread only.

#include <string>
#include <vector>

#include "document/cug.h"
#include "document/plug.h"

namespace tf {

// Editor-side pins only: a 32-bit integer.
inline constexpr int PT_INT32 = 8;

class ui_module : public CUG_ui {
public:
    // Runs on_pin_changed unless the module is busy writing its own pins.
    void gui_pin_changed(CPlugGui& pin) final;
    void wire_attached(CPlugGui& pin) override;

    // The first pin made from feature `index`; null when there is none.
    CPlugGui* gui_pin(int index) const;
    // Every pin made from feature `index`, in pin order (spare pins repeat).
    std::vector<CPlugGui*> gui_pins(int index) const;

    std::string read_text(int index) const;
    double read_number(int index) const;
    int read_int(int index) const;
    bool read_bool(int index) const;

    // Writes a pin (the first of the feature, or the given one); the change
    // travels on along the pin's wires.
    void write(int index, const std::string& text);
    void write(CPlugGui& pin, const std::string& text);
    void write_number(int index, double v);
    void write_bool(CPlugGui& pin, bool on) { write(pin, on ? "1" : "0"); }

    bool busy() const { return busy_; }

    // Number texts as the editor-side pins keep them: the seven significant
    // digits a float holds, so that float arithmetic leaves no noise.
    static std::string number_text(double v);

protected:
    // A pin the module reads changed; `index` is its feature index.
    virtual void on_pin_changed(int index, CPlugGui& pin) = 0;
    // True for features that grow a new pin of their kind on their first wire.
    static bool is_spare_feature(const CPlugGui& pin);

private:
    bool busy_ = false;
};

// Gives an editor-side module class the archive class it is stored as.
template <class Self, class Base = ui_module>
class ui_stored_as : public Base {
public:
    const ArchiveClass& archive_class() const override {
        static const ArchiveClass& cls = archive_class_named(Self::CLASS_NAME);
        return cls;
    }
};

}  // namespace tf
