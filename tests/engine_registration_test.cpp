/*
 * Checks the pin declarations registered for the container, the IO module and two adders, each
 * compared pin by pin in declared order by ExpectDeclarations, along with the help texts and
 * module flags that come with them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "document/module_registry.h"
#include "engine/ug_base.h"
#include "tests/support/declaration_check.h"

namespace tf {
namespace {

using test::ExpectDeclarations;

TEST(EngineRegistration, ContainerDeclaresItsFourPins) {
    ExpectDeclarations("Container", {{"Spare", DR_CONTAINER_IO, PT_AUDIO, "0", "", 76},
                                     {"Polyphony", DR_PARAMETER, PT_ENUM, "6", "range 1,200", 0},
                                     {"MIDI Automation", DR_PARAMETER, PT_BOOL, "", "", 256},
                                     {"Show Controls", DR_PARAMETER, PT_ENUM, "0", "Off,On Panel,On Module", 256}});
    // Help texts are looked up by declaration index in the registry entry.
    const Module_Info* info = module_registry::instance().lookup("Container");
    EXPECT_EQ(info->declarations[0].help, "Connection to a module inside");
    EXPECT_EQ(info->declarations[1].help,
              "Limits the number of notes you can play at once. (Changes take effect next time you re-start the "
              "sound)");
}

TEST(EngineRegistration, IoModDeclaresSpareLikeTheContainer) {
    ExpectDeclarations("IO Mod", {{"Spare", DR_CONTAINER_IO, PT_AUDIO, "0", "", 76}});
    // A unit made from the IO Mod entry carries UGF_IO_MOD from creation.
    std::unique_ptr<ug_base> unit(module_registry::instance().lookup("IO Mod")->create_dsp_unit());
    EXPECT_EQ(unit->flags & UGF_IO_MOD, UGF_IO_MOD);
}

TEST(EngineRegistration, AddersHaveOutputFirstAndMultiInputSecond) {
    // Both adders list their output before their multi-input.
    ExpectDeclarations("Float Adder",
                       {{"Out", DR_OUT, PT_AUDIO, "0", "", 0}, {"In", DR_IN, PT_AUDIO, "0", "", 0x280}});
    ExpectDeclarations("MIDI Adder2", {{"Out", DR_OUT, PT_MIDI, "", "", 0}, {"In", DR_IN, PT_MIDI, "", "", 0x80}});
}

}  // namespace
}  // namespace tf
