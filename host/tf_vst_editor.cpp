/*
 * Shows the patch's main container as a panel inside the X11 window the host hands over, enlarged
 * by a whole-number scale, and keeps the host's ERect equal to the panel size times that scale.
 * The view owns the window and its content. The editor passes panel requests for menus, tool tips,
 * resizing and file choice to that window or to an outside file chooser. idle drives the
 * application's idle pass, the display refresh, the window's own idle, pending size requests and
 * the polling of the chooser. A close asked for while the window idles waits until that pass ends.
 */
#include "host/tf_vst_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/message_box.h"
#include "document/container.h"
#include "editor/panel_view.h"
#include "editor/path_entry_box.h"
#include "editor/scaled_content.h"
#include "editor/tessaform_view.h"
#include "editor/visual_tree.h"
#include "editor/x11_window.h"
#include "host/program_files.h"
#include "host/tf_vst.h"

namespace tf {

namespace {

// The host's rectangle holds 16-bit values.
std::int16_t rect_extent(int pixels) { return static_cast<std::int16_t>(std::clamp(pixels, 1, INT16_MAX)); }

}  // namespace

// --- The view ------------------------------------------------------------------

CTessaformViewVST::CTessaformViewVST() = default;

CTessaformViewVST::~CTessaformViewVST() { close(); }

// Any earlier window is closed first. The panel pointer is taken before the scaling layer wraps
// the content, because the layer hides its type. The members change only once the window exists,
// so a failure leaves the view closed. Example: a 400×300 panel at scale 2 opens an 800×600
// window.
bool CTessaformViewVST::open(unsigned long parent, CContainer& container, Size panel, int scale) {
    close();
    std::unique_ptr<WindowContent> content = make_panel_view(container);
    auto* top = dynamic_cast<CTessaformViewBase*>(content.get());
    if (scale > 1) content = std::make_unique<ScaledContent>(std::move(content), scale);
    auto window = X11Window::open(parent, *content, {panel.width * scale, panel.height * scale});
    if (!window) return false;
    content_ = std::move(content);
    panel_ = top;
    window_ = std::move(window);
    return true;
}

void CTessaformViewVST::close() {
    // The window was opened on a reference to the content, so it goes before the content does.
    window_.reset();
    panel_ = nullptr;
    content_.reset();
}

// --- The editor ------------------------------------------------------------------

tf_vst_editor::tf_vst_editor(TfVst* owner) : AEffEditor(owner), vst(owner) {
    if (owner->main()) panel_size_ = panel_size(*owner->main());
    update_rect();
}

void tf_vst_editor::update_rect() {
    // ERect is top, left, bottom, right. A 400×300 panel at scale 2 gives bottom 600 and right
    // 800. Each extent is clamped to 1..INT16_MAX.
    rect = ERect{0, 0, rect_extent(panel_size_.height * scale_), rect_extent(panel_size_.width * scale_)};
}

void tf_vst_editor::set_host_scale(float factor) {
    // host_scale_ is kept even when the whole scale does not change; once it is positive, open
    // stops asking the desktop for its scale.
    if (!std::isfinite(factor) || factor <= 0.0f) return;
    host_scale_ = factor;
    const int scale = ScaledContent::whole_scale(factor);
    if (scale == scale_) return;
    scale_ = scale;
    update_rect();
    // An open panel is shown again at the new scale, in a window of the new size.
    if (view.is_open() && !idling && vst->main()) {
        // Both are read before close clears them; the reopen prefers the host's original pointer.
        const unsigned long parent = parent_window;
        void* system = systemWindow;
        close();
        open(system ? system : reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent)));
        if (vst->canHostDo("sizeWindow")) vst->sizeWindow(rect.right, rect.bottom);
    }
}

tf_vst_editor::~tf_vst_editor() { view.close(); }

std::int32_t tf_vst_editor::getRect(ERect** out) {
    // The host gets a pointer to the editor's own rect, which update_rect changes in place.
    if (!out) return 0;
    *out = &rect;
    return 1;
}

std::int32_t tf_vst_editor::open(void* parent) {
    close();
    // X11 hosts pass the window id itself in the pointer argument.
    const auto id = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
    // A zero window id or a patch without a main container refuses the open.
    if (id == 0 || !vst->main()) return 0;
    const int before = scale_;
    // With no scale from the host, the desktop's scale, rounded to a whole factor, sets the size.
    if (host_scale_ <= 0.0f) {
        scale_ = ScaledContent::whole_scale(X11Window::desktop_scale());
        update_rect();
    }
    if (!view.open(id, *vst->main(), panel_size_, scale_)) return 0;
    if (CTessaformViewBase* top = view.panel()) {
        top->tree()->container_command = [this](CContainer&, int command, int) { container_command(command); };
        // The window (or the enlarging layer before it) attached itself; the
        // panel reaches it through the editor, which adds the file chooser.
        services.window = top->tree()->services;
        top->tree()->services = &services;
    }
    // The host sized its window by the rectangle it read before.
    if (scale_ != before && vst->canHostDo("sizeWindow")) vst->sizeWindow(rect.right, rect.bottom);
    systemWindow = parent;
    parent_window = id;
    return 1;
}

void tf_vst_editor::close() {
    // Inside idle's guarded span the close is only marked; the guard runs it when the pass ends.
    if (idling) {
        close_after_idle = true;
        return;
    }
    // Cancelling the chooser and dropping the callback keeps a late result from reaching a closed
    // panel.
    chooser.cancel();
    chooser_command = 0;
    file_chosen = nullptr;
    view.close();
    systemWindow = nullptr;
    parent_window = 0;
}

void tf_vst_editor::container_command(int command) {
    struct FileCommand {
        int id;
        FileChooser::Mode mode;
        const char* title;
        const char* pattern;
    };
    static constexpr FileCommand commands[] = {
        {CMD_LOAD_BANK, FileChooser::Mode::OPEN, "Load Bank", "*.fxb"},
        {CMD_SAVE_BANK, FileChooser::Mode::SAVE, "Save Bank", "*.fxb"},
        {CMD_LOAD_INST, FileChooser::Mode::OPEN, "Load Inst", "*.fxp"},
        {CMD_SAVE_INST, FileChooser::Mode::SAVE, "Save Inst", "*.fxp"},
    };
    // Only the four bank and program commands in the table act; any other command is ignored.
    for (const FileCommand& c : commands)
        if (c.id == command) {
            if (chooser.running()) return;  // one file at a time
            // On success the command waits for finish_file_command. Otherwise the path entry box
            // in the panel asks for the path, and only without a panel is the warning shown.
            if (chooser.start(c.mode, c.title, c.pattern)) {
                chooser_command = command;
            } else if (!ask_in_panel(c.title, {}, [this, command](const std::string& path) { run_file_command(command, path); })) {
                show_message(std::string(c.title) + ": no file chooser could be started; install zenity or kdialog.",
                             MessageIcon::warning);
            }
            return;
        }
}

bool tf_vst_editor::ask_in_panel(const std::string& title, const std::string& start,
                                 std::function<void(const std::string& path)> chosen) {
    CTessaformViewBase* panel = view.panel();
    if (!panel) return false;
    PathEntryBox::show_over(*panel, title, start, std::move(chosen));
    return true;
}

void tf_vst_editor::run_file_command(int command, const std::string& path) {
    if (!vst->main()) return;
    CContainer& main = *vst->main();
    // The effect's uniqueID is passed to the bank and program file functions.
    const auto id = static_cast<std::uint32_t>(vst->getAeffect()->uniqueID);
    switch (command) {
        case CMD_LOAD_BANK: load_bank_file(main, id, path); break;
        case CMD_SAVE_BANK: save_bank_file(main, id, path); break;
        case CMD_LOAD_INST: load_program_file(main, id, path); break;
        case CMD_SAVE_INST: save_program_file(main, id, path); break;
        default: break;
    }
}

void tf_vst_editor::choose_file(const std::string& title, bool save, const std::string& start,
                                std::function<void(const std::string& path)> chosen) {
    // A second request while one runs, or one without a callback, is dropped silently.
    if (chooser.running() || !chosen) return;  // one file at a time
    if (!chooser.start(save ? FileChooser::Mode::SAVE : FileChooser::Mode::OPEN, title, "*", start)) {
        if (!ask_in_panel(title, start, std::move(chosen)))
            show_message(title + ": no file chooser could be started; install zenity or kdialog.", MessageIcon::warning);
        return;
    }
    chooser_command = CHOOSE_FILE_COMMAND;
    file_chosen = std::move(chosen);
}

void tf_vst_editor::finish_file_command() {
    if (!chooser.running()) return;
    // poll gives nothing until the chooser has finished.
    const auto result = chooser.poll();
    if (!result) return;
    // The command is cleared before any file work or callback runs, so these can start a new
    // chooser.
    const int command = std::exchange(chooser_command, 0);
    if (command == CHOOSE_FILE_COMMAND) {
        // The callback is moved out first; it runs only when a path was chosen, and is discarded
        // on cancel.
        const auto chosen = std::exchange(file_chosen, nullptr);
        if (result->chosen) chosen(result->path);
        return;
    }
    if (result->chosen) run_file_command(command, result->path);
}

void tf_vst_editor::PanelServices::show_menu(Point at, const std::vector<MenuItem>& items,
                                            std::function<void(int id)> chosen) {
    // With no window attached, the request is dropped.
    if (window) window->show_menu(at, items, std::move(chosen));
}

void tf_vst_editor::PanelServices::show_tool_tip(Point at, const std::string& text) {
    if (window) window->show_tool_tip(at, text);
}

void tf_vst_editor::PanelServices::request_size(Size size) {
    if (window) window->request_size(size);
}

void tf_vst_editor::PanelServices::choose_file(const std::string& title, bool save, const std::string& start,
                                              std::function<void(const std::string& path)> chosen) {
    editor.choose_file(title, save, start, std::move(chosen));
}

void tf_vst_editor::idle() {
    if (!view.is_open()) return;
    AEffEditor::idle();
    vst->app().idle_pass();
    // The application's idle pass may have closed the view, so it is checked again before the
    // content is used.
    if (!view.is_open()) return;
    // Meters and displays read the engine before the window paints.
    view.content()->refresh_displays();
    // idling stays set across the window's idle, the size request and the file result. A close
    // asked for in that span runs when idling_scope is destroyed, after finish_file_command.
    struct Idling {
        tf_vst_editor& editor;
        explicit Idling(tf_vst_editor& e) : editor(e) { editor.idling = true; }
        ~Idling() {
            editor.idling = false;
            if (editor.close_after_idle) {
                editor.close_after_idle = false;
                editor.close();
            }
        }
    } idling_scope(*this);
    view.window()->idle();
    apply_size_request();
    finish_file_command();
}

void tf_vst_editor::apply_size_request() {
    X11Window* window = view.window();
    const std::optional<Size> wanted = window->take_size_request();
    if (!wanted) return;
    // The request comes in window pixels (the panel's own × the scale).
    panel_size_ = {std::max(wanted->width / scale_, 1), std::max(wanted->height / scale_, 1)};
    update_rect();
    // The clamped rect, not the raw request, sizes both the window and the host's frame.
    const std::int16_t width = rect.right;
    const std::int16_t height = rect.bottom;
    window->resize({width, height});
    if (vst->canHostDo("sizeWindow")) vst->sizeWindow(width, height);
}

}  // namespace tf
