#pragma once
// An engine-side sender whose message to the editor found the engine-to-
// editor queue full. The audio thread never waits for the editor, so the
// sender asks the master for a call at the start of a later block and sends
// its news again then, through the queue, behind what the queue already
// holds: the editor never takes an older value after a newer one.

namespace tf {

class EditorNewsRetry {
public:
    // Audio thread (the editor thread while the engine is stopped).
    virtual void RetryEditorNews() = 0;

protected:
    ~EditorNewsRetry() = default;
};

}  // namespace tf
