#pragma once
// The plug-in's editor: what the host's editor opcodes reach. It answers the
// panel's size at any time, opens the panel view as a child window inside the
// window the host gives it, drives that window from the host's editor idle,
// and passes the panel's wish for another size on to the host.
//
// Threads: every operation runs on the host's editor thread (the thread that
// created the plug-in).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/geometry.h"
#include "editor/window_content.h"
#include "host/aeff_editor.h"
#include "host/file_chooser.h"

namespace tf {

class CContainer;
class CTessaformViewBase;
class TfVst;
class WindowContent;
class X11Window;

// The editor's view: the main container's panel (made at open, dropped at
// close) in its child window.
class CTessaformViewVST {
public:
    CTessaformViewVST();
    ~CTessaformViewVST();
    CTessaformViewVST(const CTessaformViewVST&) = delete;
    CTessaformViewVST& operator=(const CTessaformViewVST&) = delete;

    // Builds the container's panel and shows it, enlarged `scale` times, in
    // a new child window of `parent` of the panel's size × scale. False (and
    // nothing open) when no window can be made.
    bool open(unsigned long parent, CContainer& container, Size panel, int scale);
    void close();
    bool is_open() const { return window_ != nullptr; }
    X11Window* window() const { return window_.get(); }
    // What the window shows (the panel, or the panel enlarged).
    WindowContent* content() const { return content_.get(); }
    // The panel itself.
    CTessaformViewBase* panel() const { return panel_; }

private:
    // The content goes after its window: declared first, destroyed last.
    std::unique_ptr<WindowContent> content_;
    CTessaformViewBase* panel_ = nullptr;
    std::unique_ptr<X11Window> window_;
};

class tf_vst_editor final : public AEffEditor {
public:
    explicit tf_vst_editor(TfVst* owner);
    ~tf_vst_editor() override;

    // Points *rect at the panel's size (also before open). 1, or 0 without a pointer.
    std::int32_t getRect(ERect** rect) override;
    // `parent` holds the host's X window id. 1 when the panel is shown; 0
    // when no display can be opened or the parent is no window.
    std::int32_t open(void* parent) override;
    // Safe at any time, also twice and after the host destroyed the parent.
    void close() override;
    // The application's idle pass, then the window's events and painting.
    // Nothing while the panel is closed.
    void idle() override;

    // True between a successful open and close.
    bool panel_view_open() const { return view.is_open(); }
    // The open panel's window (tests and diagnostics); null when closed.
    X11Window* window() const { return view.window(); }
    // The open panel itself (tests and diagnostics); null when closed.
    WindowContent* content() const { return view.content(); }

    // A menu command of the panel's program strip on a container: the bank
    // and program file commands open a file chooser beside the host.
    void container_command(int command);
    // A panel widget asks for a file: a chooser opens beside the host and
    // `chosen` runs from a later idle with the path. One chooser at a time:
    // while one is open (or none can be started) `chosen` never runs.
    void choose_file(const std::string& title, bool save, const std::string& start,
                     std::function<void(const std::string& path)> chosen);

    // The host's display scale (a factor it passes, 1 = 96 dpi). Without one
    // the desktop's Xft.dpi decides at open. The panel is enlarged by the
    // nearest whole number (at least 1); the editor's rectangle follows.
    void set_host_scale(float factor);
    int scale() const { return scale_; }

private:
    // What the panel's tree asks of its window: the window's own services
    // (through the enlarging layer on a dense screen), with the editor's
    // file chooser added.
    class PanelServices final : public WindowServices {
    public:
        explicit PanelServices(tf_vst_editor& e) : editor(e) {}
        WindowServices* window = nullptr;
        void show_menu(Point at, const std::vector<MenuItem>& items, std::function<void(int id)> chosen) override;
        void show_tool_tip(Point at, const std::string& text) override;
        void request_size(Size size) override;
        void choose_file(const std::string& title, bool save, const std::string& start,
                         std::function<void(const std::string& path)> chosen) override;

    private:
        tf_vst_editor& editor;
    };
    // The chooser's command while it answers a panel widget.
    static constexpr int CHOOSE_FILE_COMMAND = -1;

    // The panel asked for another size: the window takes it, the rect
    // follows, and a host that can resize its window is asked to.
    void apply_size_request();
    // A chooser that has ended hands its file to the command that opened it.
    void finish_file_command();
    // Loads or saves the bank or program file `path` for a menu command.
    void run_file_command(int command, const std::string& path);
    // Without a desktop chooser the path is typed into a box over the panel;
    // false when no panel is open to show it.
    bool ask_in_panel(const std::string& title, const std::string& start,
                      std::function<void(const std::string& path)> chosen);

    // The rectangle the host reads: the panel's size × the scale.
    void update_rect();

    TfVst* vst;
    ERect rect{};
    Size panel_size_{1, 1};
    int scale_ = 1;
    float host_scale_ = 0.0f;  // 0: the host passed none
    CTessaformViewVST view;
    unsigned long parent_window = 0;
    // A close that arrives while the window runs its idle (from a host
    // callback the panel caused) waits until that idle has returned.
    bool idling = false;
    bool close_after_idle = false;
    FileChooser chooser;
    int chooser_command = 0;
    std::function<void(const std::string& path)> file_chosen;
    PanelServices services{*this};
};

}  // namespace tf
