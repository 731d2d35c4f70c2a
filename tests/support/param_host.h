/*
 * A gtest fixture that loads a generated parameter patch through tessaform_main and drives the
 * AEffect only through its dispatcher and processReplacing, with a host callback that logs
 * automation and display-update requests. The constructor publishes the fixture's ParamHostLog
 * through the global param_host_log, which param_host reads; the destructor closes the effect
 * before clearing that pointer, so callbacks made during effClose still reach the log. Tests call
 * open, then resume before render; control and patch_param reach into the TfVst object for checks
 * the host interface cannot make.
 */
#pragma once
// A test host for the host-parameter tests: it opens a patch made by
// make_param_patch through the entry point and talks to the plug-in through
// its AEffect record only, recording the automation the plug-in reports
// (from whichever thread) and its display-update requests.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "document/container.h"
#include "document/control.h"
#include "document/patch_manager.h"
#include "document/tessaform_doc.h"
#include "host/tf_vst.h"
#include "tests/support/param_patches.h"
#include "tests/support/plugin_patches.h"

namespace tf::param_test {

// One audioMasterAutomate call: the host index and the value carried in the float argument.
struct AutomationReport {
    std::int32_t index = 0;
    float value = 0.0f;
    bool operator==(const AutomationReport&) const = default;
};

struct ParamHostLog {
    // Guards both automation and update_display, since reports may come from any thread; reports
    // copies the list under the lock so a test reads a stable snapshot.
    std::mutex mutex;
    std::vector<AutomationReport> automation;
    int update_display = 0;

    std::vector<AutomationReport> reports() {
        std::lock_guard<std::mutex> lock(mutex);
        return automation;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        automation.clear();
        update_display = 0;
    }
};
// The callback holds no per-instance data, so only one fixture may be live at a time; with no log
// set it answers 0 to everything, the version query included.
inline ParamHostLog* param_host_log = nullptr;

inline intptr_t param_host(AEffect*, std::int32_t opcode, std::int32_t index, intptr_t, void*, float opt) {
    if (!param_host_log) return 0;
    switch (opcode) {
        // 2400 reports a VST 2.4 host.
        case audioMasterVersion: return 2400;
        case audioMasterAutomate: {
            std::lock_guard<std::mutex> lock(param_host_log->mutex);
            param_host_log->automation.push_back({index, opt});
            return 1;
        }
        case audioMasterUpdateDisplay: {
            std::lock_guard<std::mutex> lock(param_host_log->mutex);
            ++param_host_log->update_display;
            return 1;
        }
        default: return 0;
    }
}

class ParamHost : public ::testing::Test {
protected:
    ParamHost() { param_host_log = &log; }
    ~ParamHost() override {
        close();
        param_host_log = nullptr;
    }

    AEffect* open(const ParamPatchSpec& layout) {
        // The patch bytes go into the fixture's temp folder as a data file named "params", and the
        // origin is kept as a member for the life of the fixture.
        origin = plugin_test::write_data_file_origin(folder, "params", make_param_patch(layout));
        effect = tessaform_main(param_host, origin);
        return effect;
    }
    void close() {
        // effect is cleared after effClose, so the destructor's close after an explicit close
        // sends nothing.
        if (effect) dispatch(effClose);
        effect = nullptr;
    }
    intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // A text opcode's answer, in a buffer larger than the interface promises.
    std::string text(std::int32_t opcode, std::int32_t index) {
        char buffer[256];
        // Filling with 'x' first makes a missing terminator visible: strnlen stops at 256, so an
        // unterminated answer comes back as all 256 bytes with its tail of x's.
        std::memset(buffer, 'x', sizeof buffer);
        dispatch(opcode, index, 0, buffer);
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
    std::string name(std::int32_t index) { return text(effGetParamName, index); }
    // The host index of the parameter with this name; -1 when there is none.
    std::int32_t index_of(const std::string& wanted) {
        // Linear search by effGetParamName; when names repeat, the lowest index wins.
        for (std::int32_t i = 0; i < effect->numParams; ++i)
            if (name(i) == wanted) return i;
        return -1;
    }
    void resume(float rate = 44100.0f, int block = 64) {
        // The usual host order: rate and block size are set before effMainsChanged with value 1
        // switches processing on.
        dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        dispatch(effSetBlockSize, 0, block);
        dispatch(effMainsChanged, 0, 1);
    }
    void idle() { dispatch(effIdle); }

    // Casts effect->object to TfVst; valid only between open and close.
    TfVst& object() { return *static_cast<TfVst*>(effect->object); }
    CContainer& main() { return *object().main(); }
    CControl& control(const std::string& title) {
        for (const auto& child : main().children)
            if (auto* c = dynamic_cast<CControl*>(child.get()); c && c->title == title) return *c;
        throw std::runtime_error("no control " + title);
    }
    PatchParameter_base& patch_param(const std::string& wanted) {
        for (const auto& [key, p] : main().patch_manager->parameters)
            if (p->name == wanted) return *p;
        throw std::runtime_error("no patch parameter " + wanted);
    }

    // Renders a block; returns output channel 0 (empty without outputs).
    std::vector<float> render(int frames) {
        const auto n = static_cast<std::size_t>(frames);
        // At least one output vector is allocated, so out[0] exists even when numOutputs is 0;
        // e.g. two outputs and 64 frames give two zeroed vectors of 64.
        std::vector<std::vector<float>> out(static_cast<std::size_t>(std::max(effect->numOutputs, 1)),
                                            std::vector<float>(n, 0.0f));
        std::vector<float> in(n, 0.0f);
        std::vector<float*> out_ptr, in_ptr;
        for (auto& channel : out) out_ptr.push_back(channel.data());
        // Every input pointer, at least one, aims at the same zeroed buffer, so the plug-in reads
        // silence on all inputs.
        for (int i = 0; i < std::max(effect->numInputs, 1); ++i) in_ptr.push_back(in.data());
        effect->processReplacing(effect, in_ptr.data(), out_ptr.data(), frames);
        return out[0];
    }

    ParamHostLog log;
    plugin_test::TempFolder folder;
    PatchOrigin origin;
    AEffect* effect = nullptr;
};

}  // namespace tf::param_test
