#pragma once
// CUG: a module, an instance of a module type, owning its pins. The variants
// below add a little stored data each.

#include <memory>
#include <string>
#include <vector>

#include "document/doc_ob.h"
#include "document/plug.h"

namespace tf {

class ug_base;

class CUG : public CDocOb {
public:
    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;
    void open(bool loaded) override;

    // Pins in order; the module owns them.
    std::vector<std::unique_ptr<CPlug2>> pins;
    std::string title;
    bool disabled = false;  // the module's own flag; see is_disabled
    // Place in the structure view. A new module sits at the default place.
    DocRect structure_rect = DEFAULT_STRUCTURE_RECT;
    // The DSP unit made from this module while the engine runs (not owned).
    ug_base* dsp_unit = nullptr;

    static constexpr DocRect DEFAULT_STRUCTURE_RECT{0, 0, 100, 60};

    // Own flag, or any enclosing container disabled.
    bool is_disabled() const;
    // Appends a pin, makes this module its owner and tells the container (code 14).
    CPlug2& append_pin(std::unique_ptr<CPlug2> pin);
    // One of the module's pins took a new value at run time.
    virtual void pin_value_changed(const CPlug2&) {}

protected:
    void serialize_cug(CArchive& ar);
};

// A module that draws its own panel presence.
class CUG_with_patches : public CUG {
public:
    const ArchiveClass& archive_class() const override;
};

// A module with a place on the panel.
class CUG2 : public CUG {
public:
    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;
    DocRect panel_rect;
};

// An editor-side module. Its pins (CPlugGui) are declared by its type's
// editor-side features; the subclasses of document/ui_*.h recompute their
// outputs when a pin they care about changes.
class CUG_ui : public CUG {
public:
    const ArchiveClass& archive_class() const override;
    // The editor-side features of the module's type (empty when it has none).
    virtual const InterfaceList& gui_features() const;
    // The list of an enumeration pin; by default the declared one.
    virtual std::string gui_range(const CPlugGui& pin) const;
    // A pin's value changed (by a widget, a wire or a patch parameter).
    virtual void gui_pin_changed(CPlugGui&) {}
    // A pin received a wire.
    virtual void wire_attached(CPlugGui&) {}
};

// "Control Plugs": a module whose pins the user defines.
class CControlPlugs : public CUG {
public:
    const ArchiveClass& archive_class() const override;
};

// A module whose type lives in a module library.
class CPlugin : public CUG {
public:
    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;
    std::string library_name;

protected:
    void serialize_plugin(CArchive& ar);
};

class CPlugin2 : public CPlugin {
public:
    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;
    DocRect panel_rect;
};

}  // namespace tf
