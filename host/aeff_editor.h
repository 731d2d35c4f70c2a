#pragma once
// The editor side of the VST 2.x effect: what the dispatcher's editor opcodes
// reach. The base answers "not handled" everywhere; an effect's own editor
// overrides what it supports.
//
// Threads: every operation runs on the host's editor (user-interface) thread.

#include <cstdint>

#include "host/vst_abi.h"

namespace tf {

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* owner) : effect(owner) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // effEditGetRect: points *rect at the editor's size. 1 when it did.
    virtual std::int32_t getRect(ERect** rect) {
        if (rect) *rect = nullptr;
        return 0;
    }
    // effEditOpen: `parent` is the host's window. 1 when the editor is shown.
    virtual std::int32_t open(void* parent) {
        systemWindow = parent;
        return 0;
    }
    // effEditClose.
    virtual void close() { systemWindow = nullptr; }
    // effEditIdle.
    virtual void idle() {
        if (updateFlag) {
            updateFlag = 0;
            update();
        }
    }
    virtual void update() {}
    virtual void postUpdate() { updateFlag = 1; }
    // effEditKeyDown / effEditKeyUp: 1 when the key was used, -1 when not.
    virtual std::int32_t onKeyDown(VstKeyCode&) { return -1; }
    virtual std::int32_t onKeyUp(VstKeyCode&) { return -1; }
    // effSetEditKnobMode.
    virtual std::int32_t setKnobMode(std::int32_t) { return 0; }
    virtual bool onWheel(float) { return false; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
    std::uint8_t updateFlag = 0;
};

}  // namespace tf
