// tessaform info PLUGIN.so: what a host sees of a VST 2 plug-in.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "document/container.h"
#include "document/patch_source.h"
#include "document/tessaform_doc.h"
#include "document/unavailable_modules.h"
#include "host/plugin_library.h"
#include "host/vst_host.h"
#include "tools/plugin_runtime.h"

namespace tf {

namespace {

// Names a VST 2 category value. Any value outside the listed constants prints as "other".
const char* category_name(intptr_t c) {
    switch (c) {
        case kPlugCategUnknown: return "unknown";
        case kPlugCategEffect: return "effect";
        case kPlugCategSynth: return "synth";
        case kPlugCategAnalysis: return "analysis";
        case kPlugCategMastering: return "mastering";
        case kPlugCategSpacializer: return "spatializer";
        case kPlugCategRoomFx: return "room effect";
        case kPlugSurroundFx: return "surround effect";
        case kPlugCategRestoration: return "restoration";
        case kPlugCategOfflineProcess: return "offline process";
        case kPlugCategShell: return "shell";
        case kPlugCategGenerator: return "generator";
        default: return "other";
    }
}

// Joins the names of the known flag bits with ", ". Bits left in rest are shown together in hex,
// and zero flags give "none".
std::string decode_flags(int32_t flags) {
    static const struct {
        int32_t bit;
        const char* name;
    } names[] = {{effFlagsHasEditor, "hasEditor"},     {effFlagsHasClip, "hasClip"},
                 {effFlagsHasVu, "hasVu"},             {effFlagsCanMono, "canMono"},
                 {effFlagsCanReplacing, "canReplacing"}, {effFlagsProgramChunks, "programChunks"},
                 {effFlagsIsSynth, "isSynth"}};
    std::string text;
    // Each named bit is cleared from rest, so at the end rest holds only the bits this table does
    // not name.
    int32_t rest = flags;
    for (const auto& n : names) {
        if (flags & n.bit) {
            if (!text.empty()) text += ", ";
            text += n.name;
            rest &= ~n.bit;
        }
    }
    if (rest) {
        char other[32];
        std::snprintf(other, sizeof other, "other bits 0x%X", static_cast<unsigned>(rest));
        if (!text.empty()) text += ", ";
        text += other;
    }
    return text.empty() ? "none" : text;
}

// Reads the ID most significant byte first and turns each byte outside printable ASCII into '.'.
// For example, bytes 0x41 0x42 0x43 0x01 give "ABC.".
std::string four_chars(int32_t id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // The cast to uint32_t keeps a negative ID's shifts logical.
        const unsigned char c = static_cast<unsigned char>(static_cast<uint32_t>(id) >> shift);
        s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
    }
    return s;
}

// What the plug-in's patch holds beyond what a host sees: the modules this
// build cannot make and the files the patch carries. Empty for a library
// that carries no patch of ours. The plug-in has already spoken while it
// loaded, so this read stays quiet.
struct PatchContents {
    // Modules of the patch this build cannot make, as find_unavailable_modules reports them.
    std::vector<UnavailableModule> unavailable;
    std::vector<std::pair<std::string, std::size_t>> files;  // name and size
};

PatchContents patch_contents_of(const std::string& library) {
    // The sink drops every message while quiet is alive, so this second load prints nothing.
    ScopedMessageSink quiet([](const std::string&, MessageIcon) {});
    const PatchOrigin origin = bundled_patch_origin(library);
    // When the library carries no patch, bytes is empty, contents stay empty, and run_info prints
    // neither section.
    const auto bytes = load_patch_stream(origin.library_path, origin.embedded);
    if (!bytes) return {};
    CTessaformDocVST document;
    // A patch that fails to load or has no root is treated as no patch.
    if (!document.load(*bytes).ok || !document.root()) return {};
    PatchContents contents;
    contents.unavailable = find_unavailable_modules(*document.root());
    for (const auto& file : document.embedded_files) contents.files.emplace_back(file->name, file->data.size());
    return contents;
}

// A positive canDo answer prints "yes", a negative one "no", and zero "don't know".
const char* can_do_text(int answer) { return answer > 0 ? "yes" : answer < 0 ? "no" : "don't know"; }

void print_usage(FILE* out) {
    std::fprintf(out, "usage: tessaform info PLUGIN.so|PATCH.dat|PATCH.txt\n"
                      "Loads a VST 2 plug-in and prints what a host sees: names, IDs, flags,\n"
                      "channels, parameters (index, name, display, label, automatable),\n"
                      "programs, modules of the patch this version cannot make, the files\n"
                      "the patch carries (size in bytes and name), category and canDo answers.\n"
                      "A patch is bundled with the plug-in runtime first.\n");
}

}  // namespace

// Exit codes are 0 after printing and 2 for a usage error.
int run_info(int argc, char** argv) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        print_usage(stdout);
        return 0;
    }
    if (argc != 2) {
        print_usage(stderr);
        return 2;
    }
    std::unique_ptr<TemporaryBundle> bundle;
    // bundle is set when argv[1] had to be bundled first. Because it is declared before plugin, it
    // is destroyed after it, so the temporary library outlives the loaded plug-in.
    auto plugin = open_plugin_or_patch(argv[1], bundle);
    VstHost& p = *plugin;

    std::printf("file:            %s\n", argv[1]);
    std::printf("name:            %s\n", p.effect_name().c_str());
    std::printf("vendor:          %s\n", p.vendor_string().c_str());
    std::printf("product:         %s\n", p.product_string().c_str());
    std::printf("vendor version:  %lld\n", static_cast<long long>(p.vendor_version()));
    std::printf("VST version:     %lld\n", static_cast<long long>(p.vst_version()));
    // The ID is printed both as an integer and as four characters.
    std::printf("unique ID:       %d ('%s')\n", p.unique_id(), four_chars(p.unique_id()).c_str());
    std::printf("version:         %d\n", p.version());
    std::printf("flags:           0x%X (%s)\n", static_cast<unsigned>(p.flags()), decode_flags(p.flags()).c_str());
    const intptr_t category = p.plug_category();
    std::printf("category:        %lld (%s)\n", static_cast<long long>(category), category_name(category));
    std::printf("inputs:          %d\n", p.num_inputs());
    std::printf("outputs:         %d\n", p.num_outputs());
    std::printf("initial delay:   %d\n", p.effect().initialDelay);

    std::printf("parameters:      %d\n", p.num_params());
    for (int i = 0; i < p.num_params(); ++i) {
        std::printf("  %3d  %-24s %-14s %-8s%s\n", i, p.param_name(i).c_str(), p.param_display(i).c_str(),
                    p.param_label(i).c_str(), p.can_be_automated(i) ? "  automatable" : "");
    }
    std::printf("programs:        %d\n", p.num_programs());
    for (int i = 0; i < p.num_programs(); ++i) std::printf("  %3d  %s\n", i, p.program_name_indexed(i).c_str());

    // When a temporary bundle was made, argv[1] is a patch and not a library, so the bundle's path
    // is read instead.
    const PatchContents contents = patch_contents_of(bundle ? bundle->path() : std::string(argv[1]));
    // Both sections are printed only when non-empty.
    if (!contents.unavailable.empty()) {
        std::printf("unavailable modules: %zu\n", contents.unavailable.size());
        for (const auto& module : contents.unavailable)
            std::printf("  %s\n", unavailable_module_message(module).c_str());
    }
    if (!contents.files.empty()) {
        std::printf("embedded files:  %zu\n", contents.files.size());
        for (const auto& [name, size] : contents.files) std::printf("  %10zu  %s\n", size, name.c_str());
    }

    std::printf("can do:\n");
    // Each string is asked of the plug-in in turn.
    for (const char* text : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent",
                             "receiveVstTimeInfo", "sendVstTimeInfo", "offline", "midiProgramNames", "bypass"}) {
        std::printf("  %-20s %s\n", text, can_do_text(p.can_do(text)));
    }
    return 0;
}

}  // namespace tf
