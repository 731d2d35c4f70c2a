// Feeds arbitrary patch text, short or full, to the compiler. Whatever
// compiles must print back to text that compiles to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/message_box.h"
#include "document/patch_text.h"
#include "document/tessaform_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // `file` lines read paths from disk; the fuzzer has no business there.
    if (text.find("file") != std::string::npos) return 0;
    tf::MessageCapture quiet;
    std::unique_ptr<tf::CTessaformDocVST> doc;
    try {
        doc = tf::compile_patch_text(text, "/nonexistent");
    } catch (const std::exception&) {
        return 0;
    }
    std::string printed;
    try {
        printed = tf::dump_patch_text(*doc);
    } catch (const tf::PatchTextError&) {
        return 0;  // a document the text cannot print (a wire without ends)
    }
    if (tf::compile_patch_text(printed)->write() != doc->write()) __builtin_trap();
    return 0;
}
