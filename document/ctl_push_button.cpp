// Ctl_PushButton: the document control of the retired "Button" module. Its
// value is in volts, 0 released and 10 pressed; its panel shows the title.

#include <cstdlib>

#include "document/control.h"
#include "document/module_registry.h"

namespace tf {

namespace {

struct PushButtonControl : CControl {
    PushButtonControl() : CControl(KIND_DOUBLE) {}
    const ArchiveClass& archive_class() const override {
        static const ArchiveClass& cls = archive_class_named("Ctl_PushButton");
        return cls;
    }
    float get_normalised() const override { return double_value(-1) > 5.0 ? 1.0f : 0.0f; }
    void set_normalised(float x) override { write_value(-1, x > 0.5f ? "10" : "0"); }
    std::string value_text_for(float x) const override { return x > 0.5f ? "10" : "0"; }
};

[[maybe_unused]] const bool ctl_push_button_bound = bind_document_classes<PushButtonControl>({"Ctl_PushButton"});
[[maybe_unused]] const bool factory_bound = module_registry::instance().bind_document_factory(
    "Button", [](const Module_Info&) -> std::unique_ptr<CDocOb> { return std::make_unique<PushButtonControl>(); });

}  // namespace

}  // namespace tf
