#pragma once
// Helpers for the editor-side module tests: a root container to put modules
// in, modules made by type name, pins found by name, wires made by the rules.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "document/container.h"
#include "document/module_factory.h"
#include "document/plug.h"
#include "document/ui_module.h"
#include "document/wiring.h"

namespace tf::test {

class UiPatch {
public:
    UiPatch() {
        auto made = create_document_object("Container");
        root.reset(static_cast<CContainer*>(made.release()));
    }

    template <class T = ui_module>
    T& add(const char* type) {
        auto object = create_document_object(type);
        auto* typed = dynamic_cast<T*>(object.get());
        EXPECT_NE(typed, nullptr) << type;
        if (!typed) throw std::runtime_error(std::string("no module of type ") + type);
        root->add_object(std::move(object));
        return *typed;
    }

    std::unique_ptr<CContainer> root;
};

// The n-th pin called `name` (pins grown from a spare share their name).
inline CPlugGui& gui(CUG& m, const std::string& name, int n = 0) {
    for (const auto& p : m.pins)
        if (auto* g = dynamic_cast<CPlugGui*>(p.get()); g && g->name() == name && n-- == 0) return *g;
    throw std::runtime_error("no pin " + name);
}

inline void wire(CPlug2& a, CPlug2& b) { ASSERT_NE(connect(a, b), nullptr) << a.name() << " -> " << b.name(); }

}  // namespace tf::test
