/*
 * Turns the C record the host holds into calls on a C++ object. The constructor fills the record
 * with five free functions. Each one finds the object through AudioEffect::from, catches every
 * exception, and answers 0 or does nothing when the object is gone or the call throws.
 * AudioEffect::dispatcher answers the revision 1 opcodes by calling virtual operations.
 * AudioEffectX::dispatcher answers the revision 2 opcodes and passes the rest down to it. effClose
 * is the last call that reaches the object: the record function deletes it afterwards.
 */
#include "host/audio_effect.h"

#include <cstring>

namespace tf {

namespace {

// The record's functions. A host may call in any order and with any
// arguments; nothing thrown inside may cross into it.

std::intptr_t dispatch_effect(AEffect* e, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                              float opt) {
    // This is null once effClose has cleared the record's object, so a late call answers 0 without
    // touching freed memory.
    AudioEffect* effect = AudioEffect::from(e);
    if (!effect) return 0;
    std::intptr_t result = 0;
    try {
        result = effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        result = 0;
    }
    // This is checked outside the try, so the object is deleted even when close threw, and the
    // answer is 1 whatever the dispatcher returned.
    if (opcode == effClose) {
        // The record lives inside the object: nothing may touch it after this.
        e->object = nullptr;
        delete effect;
        return 1;
    }
    return result;
}

// Every record function below has the same shape: a missing object or a throw means the call has
// no effect.
void process_effect(AEffect* e, float** inputs, float** outputs, std::int32_t frames) {
    if (AudioEffect* effect = AudioEffect::from(e)) {
        try {
            effect->process(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

void process_replacing_effect(AEffect* e, float** inputs, float** outputs, std::int32_t frames) {
    if (AudioEffect* effect = AudioEffect::from(e)) {
        try {
            effect->processReplacing(inputs, outputs, frames);
        } catch (...) {
        }
    }
}

void set_parameter_effect(AEffect* e, std::int32_t index, float value) {
    if (AudioEffect* effect = AudioEffect::from(e)) {
        try {
            effect->setParameter(index, value);
        } catch (...) {
        }
    }
}

float get_parameter_effect(AEffect* e, std::int32_t index) {
    if (AudioEffect* effect = AudioEffect::from(e)) {
        try {
            return effect->getParameter(index);
        } catch (...) {
        }
    }
    // Reached when there is no object or getParameter threw.
    return 0.0f;
}

}  // namespace

// The record starts with one input, two outputs, no flags and a fixed unique ID. Derived
// constructors change these with setNumInputs, setNumOutputs, setUniqueID and the flag setters.
AudioEffect::AudioEffect(audioMasterCallback host, std::int32_t num_programs, std::int32_t num_params)
    : audioMaster(host), numPrograms(num_programs), numParams(num_params) {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatch_effect;
    cEffect.process = process_effect;
    cEffect.processReplacing = process_replacing_effect;
    cEffect.setParameter = set_parameter_effect;
    cEffect.getParameter = get_parameter_effect;
    cEffect.numPrograms = num_programs;
    cEffect.numParams = num_params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.ioRatio = 1.0f;
    // from() recovers this instance through this pointer, and dispatch_effect clears it on close.
    cEffect.object = this;
    cEffect.user = nullptr;
    cEffect.uniqueID = vst_four_cc('N', 'o', 'E', 'f');
    cEffect.version = 1;
}

AudioEffect::~AudioEffect() = default;

std::intptr_t AudioEffect::callHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                    float opt) {
    // Passes this effect's own record as the first argument.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// flag is a bit mask. For example, canProcessReplacing(false) clears only effFlagsCanReplacing and
// leaves every other bit as it was.
void AudioEffect::setFlag(std::int32_t flag, bool on) {
    if (on) cEffect.flags |= flag;
    else cEffect.flags &= ~flag;
}

void AudioEffect::process(float**, float**, std::int32_t) {}
void AudioEffect::processReplacing(float**, float**, std::int32_t) {}
void AudioEffect::setParameter(std::int32_t, float) {}
float AudioEffect::getParameter(std::int32_t) { return 0.0f; }

// The effect's value changes before the host is told, so the host can already read the new value
// during the automate callback.
void AudioEffect::setParameterAutomated(std::int32_t index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

std::int32_t AudioEffect::getChunk(void** data, bool) {
    if (data) *data = nullptr;
    return 0;
}

std::int32_t AudioEffect::setChunk(void*, std::int32_t, bool) { return 0; }

std::intptr_t AudioEffect::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                      float /*opt*/) {
    switch (opcode) {
        case effOpen: open(); return 0;
        case effClose: close(); return 1;
        case effSetProgram:
            // Out-of-range programs are ignored: with numPrograms 16, a value of 16 or -1 leaves
            // curProgram unchanged.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<std::int32_t>(value));
            return 0;
        case effGetProgram: return getProgram();
        case effSetProgramName:
            if (ptr) setProgramName(static_cast<const char*>(ptr));
            return 0;
        case effGetProgramName:
            if (ptr) getProgramName(static_cast<char*>(ptr));
            return 0;
        case effGetParamLabel:
            if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamDisplay:
            if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
            return 0;
        case effGetParamName:
            if (ptr) getParameterName(index, static_cast<char*>(ptr));
            return 0;
        // Maps getVu's 0 to 1 level onto 0 to 32767; 0.5 gives 16383 after truncation.
        case effGetVu: return static_cast<std::intptr_t>(getVu() * 32767.0f);
        case effSetSampleRate: return 0;  // the float argument is read by the derived dispatcher
        case effSetBlockSize: setBlockSize(static_cast<std::int32_t>(value)); return 0;
        case effMainsChanged:
            // Any non-zero value resumes.
            if (value == 0) suspend();
            else resume();
            return 0;
        // Without an editor, every editor opcode answers 0, as the base editor itself does.
        case effEditGetRect: return editor ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
        case effEditOpen: return editor ? editor->open(ptr) : 0;
        case effEditClose:
            if (editor) editor->close();
            return 0;
        case effEditIdle:
            if (editor) editor->idle();
            return 0;
        case effIdentify: return vst_four_cc('N', 'v', 'E', 'f');
        // A non-zero index becomes one_program; a null ptr answers 0 without calling getChunk.
        case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
        case effSetChunk:
            // value carries the chunk's size.
            return ptr ? setChunk(ptr, static_cast<std::int32_t>(value), index != 0) : 0;
        default: return 0;
    }
}

AudioEffectX::AudioEffectX(audioMasterCallback host, std::int32_t num_programs, std::int32_t num_params)
    : AudioEffect(host, num_programs, num_params) {}

// text has already been checked for null by the dispatcher; this answers with an empty name and
// reports failure.
bool AudioEffectX::getProgramNameIndexed(std::int32_t, std::int32_t, char* text) {
    *text = 0;
    return false;
}

std::intptr_t AudioEffectX::dispatcher(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                       float opt) {
    // Checked before the base: these are the revision 2 opcodes plus effSetSampleRate, whose rate
    // arrives in opt and which the base does not read.
    switch (opcode) {
        case effSetSampleRate: setSampleRate(opt); return 0;
        case effProcessEvents: return processEvents(static_cast<VstEvents*>(ptr));
        case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
        case effString2Parameter: return 0;
        case effGetNumProgramCategories: return 1;
        case effGetProgramNameIndexed:
            if (!ptr) return 0;
            return getProgramNameIndexed(static_cast<std::int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
        case effCopyProgram: return copyProgram(index) ? 1 : 0;
        case effConnectInput:
        case effConnectOutput: return 1;
        case effGetInputProperties:
            return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetOutputProperties:
            return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
        case effGetPlugCategory: return getPlugCategory();
        case effSetBlockSizeAndSampleRate:
            // Writes the fields directly, so overrides of setBlockSize and setSampleRate are not
            // called for this opcode.
            blockSize = static_cast<std::int32_t>(value);
            sampleRate = opt;
            return 0;
        case effGetEffectName: return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorString: return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetProductString: return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
        case effGetVendorVersion: return getVendorVersion();
        case effCanDo: return ptr ? canDo(static_cast<const char*>(ptr)) : 0;
        case effIdle: return fxIdle();
        case effKeysRequired: return 1;  // the interface asks the inverse: 1 means "no keys needed"
        case effGetVstVersion: return getVstVersion();
        case effEditKeyDown:
        case effEditKeyUp: {
            if (!editor) return 0;
            // The modifier bits come as a float; anything else than a byte reads as none.
            const auto modifier = opt >= 0.0f && opt <= 255.0f ? static_cast<unsigned char>(opt) : 0;
            // index becomes the key's character and value its virtual key code.
            VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(modifier)};
            return opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
        }
        case effSetEditKnobMode: return editor ? editor->setKnobMode(static_cast<std::int32_t>(value)) : 0;
        case effGetCurrentMidiProgram: return -1;
        // Answers with the host's own count, unchanged.
        case effSetTotalSampleToProcess: return value;
        case effGetSpeakerArrangement:
            // Both arguments are pointers to arrangement pointers; we have none.
            if (ptr) *static_cast<void**>(ptr) = nullptr;
            // value is read as the address of the second arrangement pointer.
            if (value) *reinterpret_cast<void**>(value) = nullptr;
            return 0;
        // Everything else, including the revision 1 opcodes, goes to AudioEffect::dispatcher.
        default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

}  // namespace tf
