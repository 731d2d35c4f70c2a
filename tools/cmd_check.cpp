// tessaform check PATCH: loads the patch as a host loads the plug-in and
// builds its sound engine, without rendering anything, and reports every
// message the user would be shown (feedback paths, note sources sharing a
// voice, modules this version cannot make, a damaged patch).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/message_box.h"
#include "document/patch_source.h"
#include "host/tf_vst.h"
#include "tools/file_bytes.h"
#include "tools/patch_input.h"

namespace tf {

namespace {

constexpr const char* USAGE = "usage: tessaform check PATCH.txt|PATCH.dat|PLUGIN.so\n";

// The host the check plays: it answers its version and nothing else.
intptr_t quiet_host(AEffect*, std::int32_t opcode, std::int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// A folder of its own for the patch's data file and whatever the plug-in
// writes beside its library while it loads (extracted files); removed after.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaform_check_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Loads the patch as the plug-in and starts and stops its engine once. True
// when the engine ran; the messages it showed went to the calling thread's sink.
bool load_and_start(const std::string& input) {
    ScratchFolder folder;
    const std::string name = library_display_name(input);
    write_file_bytes(folder.path() + "/" + name + ".dat", read_patch_archive(input));
    PatchOrigin origin;
    origin.library_path = folder.path() + "/" + name + ".so";
    AEffect* effect = tessaform_main(quiet_host, origin);
    if (!effect) return false;
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    const bool running = static_cast<TfVst*>(effect->object)->app().engine_running();
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    return running;
}

}  // namespace

int run_check(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("%s"
                    "Loads the patch as a host loads the plug-in and builds its sound engine, without\n"
                    "rendering audio. Prints every message a user would be shown (a feedback path,\n"
                    "note sources sharing a voice, modules this version cannot make ...) and exits\n"
                    "with 1 when there is any or the engine does not start, else with 0.\n",
                    USAGE);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "%s", USAGE);
        return 2;
    }
    const std::string input = argv[1];
    MessageCapture messages;
    bool running = false;
    std::string failure;
    try {
        running = load_and_start(input);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The messages as the user would see them, word for word.
    for (const std::string& text : messages.messages()) std::fprintf(stderr, "%s\n", text.c_str());
    if (!failure.empty()) {
        std::fprintf(stderr, "tessaform check: %s: %s\n", input.c_str(), failure.c_str());
        return 1;
    }
    if (!running && messages.empty())
        std::fprintf(stderr, "tessaform check: %s: the sound engine did not start\n", input.c_str());
    if (!running || !messages.empty()) return 1;
    std::printf("%s: fine\n", input.c_str());
    return 0;
}

}  // namespace tf
