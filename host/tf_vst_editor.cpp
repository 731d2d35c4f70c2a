#include "host/tf_vst_editor.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/message_box.h"
#include "document/container.h"
#include "editor/panel_view.h"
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

bool CTessaformViewVST::open(unsigned long parent, CContainer& container, Size size) {
    close();
    auto content = make_panel_view(container);
    auto window = X11Window::open(parent, *content, size);
    if (!window) return false;
    content_ = std::move(content);
    window_ = std::move(window);
    return true;
}

void CTessaformViewVST::close() {
    window_.reset();
    content_.reset();
}

// --- The editor ------------------------------------------------------------------

tf_vst_editor::tf_vst_editor(TfVst* owner) : AEffEditor(owner), vst(owner) {
    const Size size = owner->main() ? panel_size(*owner->main()) : Size{1, 1};
    rect = ERect{0, 0, rect_extent(size.height), rect_extent(size.width)};
}

tf_vst_editor::~tf_vst_editor() { view.close(); }

std::int32_t tf_vst_editor::getRect(ERect** out) {
    if (!out) return 0;
    *out = &rect;
    return 1;
}

std::int32_t tf_vst_editor::open(void* parent) {
    close();
    // X11 hosts pass the window id itself in the pointer argument.
    const auto id = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
    if (id == 0 || !vst->main()) return 0;
    if (!view.open(id, *vst->main(), Size{rect.right - rect.left, rect.bottom - rect.top})) return 0;
    if (auto* top = dynamic_cast<CTessaformViewBase*>(view.content()))
        top->tree()->container_command = [this](CContainer&, int command, int) { container_command(command); };
    systemWindow = parent;
    parent_window = id;
    return 1;
}

void tf_vst_editor::close() {
    if (idling) {
        close_after_idle = true;
        return;
    }
    chooser.cancel();
    chooser_command = 0;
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
    for (const FileCommand& c : commands)
        if (c.id == command) {
            if (chooser.running()) return;  // one file at a time
            if (chooser.start(c.mode, c.title, c.pattern)) {
                chooser_command = command;
            } else {
                show_message(std::string(c.title) + ": no file chooser could be started; install zenity or kdialog.",
                             MessageIcon::warning);
            }
            return;
        }
}

void tf_vst_editor::finish_file_command() {
    if (!chooser.running()) return;
    const auto result = chooser.poll();
    if (!result) return;
    const int command = std::exchange(chooser_command, 0);
    if (!result->chosen || !vst->main()) return;
    CContainer& main = *vst->main();
    const auto id = static_cast<std::uint32_t>(vst->getAeffect()->uniqueID);
    switch (command) {
        case CMD_LOAD_BANK: load_bank_file(main, id, result->path); break;
        case CMD_SAVE_BANK: save_bank_file(main, id, result->path); break;
        case CMD_LOAD_INST: load_program_file(main, id, result->path); break;
        case CMD_SAVE_INST: save_program_file(main, id, result->path); break;
        default: break;
    }
}

void tf_vst_editor::idle() {
    if (!view.is_open()) return;
    AEffEditor::idle();
    vst->app().idle_pass();
    if (!view.is_open()) return;
    // Meters and displays read the engine before the window paints.
    view.content()->refresh_displays();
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
    const std::int16_t width = rect_extent(wanted->width);
    const std::int16_t height = rect_extent(wanted->height);
    rect = ERect{0, 0, height, width};
    window->resize({width, height});
    if (vst->canHostDo("sizeWindow")) vst->sizeWindow(width, height);
}

}  // namespace tf
