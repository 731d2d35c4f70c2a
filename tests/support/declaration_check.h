#pragma once
// Checks a registered module type's pin declarations against a table, and
// that a unit made from the registry lists as many pins.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "document/module_registry.h"
#include "engine/ug_base.h"

namespace tf::test {

struct PinRow {
    const char* name;
    int direction;
    int data_type;
    const char* default_text;
    const char* range;
    int flags;
};

inline void ExpectDeclarations(const char* type, std::initializer_list<PinRow> rows) {
    SCOPED_TRACE(type);
    const Module_Info* info = module_registry::instance().lookup(type);
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->dsp_factory, nullptr);
    ASSERT_EQ(info->declarations.size(), rows.size());
    std::size_t i = 0;
    for (const PinRow& row : rows) {
        const InterfaceObject& d = info->declarations[i++];
        EXPECT_EQ(d.name, row.name);
        EXPECT_EQ(d.direction, row.direction) << row.name;
        EXPECT_EQ(d.data_type, row.data_type) << row.name;
        EXPECT_EQ(d.default_text, row.default_text) << row.name;
        EXPECT_EQ(d.range, row.range) << row.name;
        EXPECT_EQ(d.flags, row.flags) << row.name;
        // The throw-away unit's member addresses must not survive in the registry.
        EXPECT_EQ(d.value_variable, nullptr) << row.name;
        EXPECT_EQ(d.stream_variable, nullptr) << row.name;
    }
    std::unique_ptr<ug_base> unit(info->create_dsp_unit());
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetInterface().size(), rows.size());
}

}  // namespace tf::test
