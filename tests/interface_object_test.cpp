/*
 * Checks how an InterfaceObject record is built from a member pointer, name, direction, data type,
 * default text, range, flags and help. A table of direction, type and declared flags is run
 * through the constructor to check the resulting flags. Typed members are checked for the
 * variable_kind their C++ type selects, with all texts kept as given. An unsupported member type
 * must raise exactly one captured message and still produce the record.
 */
#include "base/interface_object.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "base/message_box.h"

namespace tf {

TEST(InterfaceObject, AudioInputsAreEitherVoiceOrNonVoiceInputs) {
    struct Case {
        int direction;
        int data_type;
        int declared;
        int expected;
    };
    // With nothing declared, an input audio pin ends up as PF_VOICE_INPUT, and 0x04C gains that
    // flag on top of its own bits; a declared PF_NON_VOICE_INPUT or PF_VOICE_INPUT stays as it is.
    // Every other direction or data type keeps exactly what it declared.
    const Case cases[] = {
        {DR_IN, PT_AUDIO, 0, PF_VOICE_INPUT},
        {DR_IN, PT_AUDIO, PF_NON_VOICE_INPUT, PF_NON_VOICE_INPUT},
        {DR_IN, PT_AUDIO, PF_VOICE_INPUT, PF_VOICE_INPUT},
        {DR_IN, PT_AUDIO, 0x04C, 0x04C | PF_VOICE_INPUT},
        {DR_IN, PT_AUDIO, 0x200 | 0x040, 0x240},
        {DR_OUT, PT_AUDIO, 0, 0},
        {DR_OUT, PT_AUDIO, 0x04C, 0x04C},
        {DR_PARAMETER, PT_AUDIO, 0, 0},
        {DR_CONTAINER_IO, PT_AUDIO, 0, 0},
        {DR_IN, PT_ENUM, 0, 0},
        {DR_IN, PT_FLOAT, 0, 0},
    };
    for (const Case& c : cases) {
        // The member pointer is null and the texts are empty, so only direction, type and declared
        // flags can affect the flags.
        InterfaceObject pin(nullptr, "Pin", c.direction, c.data_type, "", "", c.declared, "");
        EXPECT_EQ(pin.flags, c.expected) << "direction " << c.direction << " type " << c.data_type << " flags "
                                         << c.declared;
    }
}

TEST(InterfaceObject, KeepsItsTextsAndBindsTypedMembers) {
    struct Module {
        float level = 0;
        short choice = 0;
        bool on = false;
        std::string text;
    } m;
    // The capture collects every message shown while it lives, so an empty capture at the end
    // means none of the four constructions complained.
    MessageCapture capture;
    InterfaceObject level(&m.level, "Level", DR_IN, PT_FLOAT, "5", "10,0,10,0", 0, "Level help");
    InterfaceObject choice(&m.choice, "Choice", DR_IN, PT_ENUM, "2", "a,b,c", 0, "");
    InterfaceObject on(&m.on, "On", DR_PARAMETER, PT_BOOL, "1", "", 0, "");
    InterfaceObject text(&m.text, "Text", DR_IN, PT_TEXT, "x", "wav", PF_FILENAME, "");

    EXPECT_EQ(level.variable_kind, VariableKind::float32);
    EXPECT_EQ(level.value_variable, &m.level);
    EXPECT_EQ(level.name, "Level");
    EXPECT_EQ(level.default_text, "5");
    EXPECT_EQ(level.range, "10,0,10,0");
    EXPECT_EQ(level.help, "Level help");
    EXPECT_EQ(choice.variable_kind, VariableKind::int16);
    EXPECT_EQ(on.variable_kind, VariableKind::boolean);
    EXPECT_EQ(text.variable_kind, VariableKind::text);
    EXPECT_EQ(text.flags, PF_FILENAME);
    EXPECT_TRUE(capture.empty());
}

TEST(InterfaceObject, UnsupportedMemberTypeShowsTheCheckpointerMessage) {
    struct Module {
        int unsupported = 0;
    } m;
    MessageCapture capture;
    InterfaceObject pin(&m.unsupported, "Odd", DR_IN, PT_ENUM, "0", "", 0, "");
    ASSERT_EQ(capture.messages().size(), 1u);
    // typeid(int).name() is implementation-defined, so the expected text is built from it rather
    // than spelled out.
    EXPECT_EQ(capture.messages()[0],
              std::string("ERROR InterfaceObject::checkpointer Unknown plug type!! ") + typeid(int).name());
    // Nothing else changes: the record is still made.
    EXPECT_EQ(pin.variable_kind, VariableKind::none);
    EXPECT_EQ(pin.name, "Odd");
}

}  // namespace tf
