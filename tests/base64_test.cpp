/*
 * Round-trips base64 on every padding length and checks that damaged text decodes to nothing.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tf {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesEveryPaddingCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\x00", "//4A"},
    };
    for (const auto& [plain, coded] : cases) {
        // strlen stops at the embedded zero of the last case, so a leading 0xff adds that byte
        // back.
        const std::vector<std::uint8_t> bytes = bytes_of(std::string_view(plain, std::strlen(plain) + (plain[0] == '\xff')));
        EXPECT_EQ(encode_base64(bytes), coded) << coded;
        EXPECT_EQ(decode_base64(coded), bytes) << coded;
    }
}

TEST(Base64, RefusesDamagedText) {
    // Covers short groups, misplaced padding, text after padding, a space, a character outside the
    // alphabet and set bits left under the padding.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm 9v", "Zm9*", "Zh==", "Zm9=x==="})
        EXPECT_FALSE(decode_base64(bad)) << bad;
}

}  // namespace
}  // namespace tf
