#pragma once
// The plug-in's editor in a top-level window of the tool's own, as a host
// shows it: the window takes the size the editor asks for (effEditGetRect),
// the editor opens inside it (effEditOpen) and is idled now and then
// (effEditIdle). Closing the window asks the tool to stop.
//
// Threads: the control (main) thread only.

#include <memory>
#include <string>

namespace tf {

class VstHost;

class EditorWindow {
public:
    // The window with the editor in it on $DISPLAY; nullptr, with the reason
    // in `why_not`, when there is no display, no editor or it does not open.
    static std::unique_ptr<EditorWindow> open(VstHost& plugin, const std::string& title, std::string& why_not);
    // Closes the editor (effEditClose), then the window.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // The display connection's descriptor, to wait on.
    int connection_fd() const;
    // Handles the window's events and idles the editor. False once the user
    // closed the window.
    bool idle();

private:
    struct Impl;
    explicit EditorWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tf
