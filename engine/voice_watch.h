#pragma once
// What the engine needs of the module that watches the signals leaving a
// voice, so that a voice fallen silent can be suspended. The watcher is an
// ordinary module type ("VoiceMonitor") made by name; the engine knows it
// through this interface only.

namespace tf {

struct Voice;

class voice_watch {
public:
    // Build time: the voice whose output signals this module's inputs carry.
    virtual void SetVoice(Voice* voice) = 0;

protected:
    ~voice_watch() = default;
};

}  // namespace tf
