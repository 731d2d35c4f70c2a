/*
 * Draws and plays a keyboard whose leftmost white key is FIRST_KEY. White keys are WHITE_WIDTH
 * wide, and each black key is centred on the border after its white key and is six tenths of the
 * height. key_rect and key_at convert between key numbers and pixels, treating numbers above 127
 * and keys that would stick out past the right edge as absent. press and release_key keep at most
 * one key down: a new key first releases the old one, and each change sends a KeyboardNotify and
 * repaints.
 */
#include "editor/keyboard_ctrl.h"

#include "document/self_drawing_controls.h"
#include "editor/paint_context.h"

namespace tf {

namespace {

constexpr int WHITE_OFFSETS[7] = {0, 2, 4, 5, 7, 9, 11};  // semitones of C D E F G A B
constexpr std::uint32_t WHITE = 0xEDEDEA;
constexpr std::uint32_t BLACK = 0x1A1B1D;
constexpr std::uint32_t OUTLINE = 0x3A3C40;
constexpr std::uint32_t PRESSED = 0xFFB45C;

// The double modulo keeps negative keys in 0..11.
bool is_black(int key) {
    const int s = ((key % 12) + 12) % 12;
    return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

// The white key's index from the left edge; for a black key, the white key to its left.
int white_index(int key) {
    const int k = key - CMyKeyboardCtrl::FIRST_KEY;
    const int octave = k >= 0 ? k / 12 : (k - 11) / 12;
    const int s = k - octave * 12;
    int w = 0;
    while (w < 6 && WHITE_OFFSETS[w + 1] <= s) ++w;
    return octave * 7 + w;
}

}  // namespace

CMyKeyboardCtrl::CMyKeyboardCtrl(CUG& module) : module_(&module) { set_document_object(&module); }

// Example: key 37 is black with white index 0, so it spans x 7 to 13 and runs from the top down to
// black_height.
Rect CMyKeyboardCtrl::key_rect(int key) const {
    const int w = white_index(key);
    if (w < 0 || key < FIRST_KEY || key > 127) return {};
    const int left = w * WHITE_WIDTH;
    const Rect r = is_black(key) ? Rect{left + WHITE_WIDTH - BLACK_WIDTH / 2, 0,
                                        left + WHITE_WIDTH + BLACK_WIDTH / 2, black_height()}
                                 : Rect{left, 0, left + WHITE_WIDTH, rect.height()};
    return r.right <= rect.width() ? r : Rect{};
}

// Example: x = 25 gives w = 2, key 40; near the top, keys 39 and 41 are tried, and of these only
// 39 is black.
int CMyKeyboardCtrl::key_at(Point p) const {
    if (p.x < 0 || p.y < 0 || p.x >= rect.width() || p.y >= rect.height()) return -1;
    const int w = p.x / WHITE_WIDTH;
    const int white = FIRST_KEY + (w / 7) * 12 + WHITE_OFFSETS[w % 7];
    // A black key lies over the border on either side of this white key.
    if (p.y < black_height())
        for (int key : {white - 1, white + 1})
            if (key >= 0 && key <= 127 && is_black(key) && key_rect(key).contains(p)) return key;
    return white <= 127 && !key_rect(white).empty() ? white : -1;
}

// Pressing the held key again does nothing; a negative key only releases the held one.
void CMyKeyboardCtrl::press(int key) {
    if (key == pressed_) return;
    release_key();
    if (key < 0) return;
    pressed_ = key;
    KeyboardNotify::send(*module_, true, key);
    invalidate(key_rect(key));
}

void CMyKeyboardCtrl::release_key() {
    if (pressed_ < 0) return;
    const int key = pressed_;
    pressed_ = -1;
    KeyboardNotify::send(*module_, false, key);
    invalidate(key_rect(key));
    // A black key's neighbours are drawn over it.
    if (is_black(key)) invalidate(key_rect(key - 1).united(key_rect(key + 1)));
}

void CMyKeyboardCtrl::mouse_down(const MouseEvent& e) {
    const int key = key_at(e.at);
    if (key < 0) return;
    take_capture();
    press(key);
}

void CMyKeyboardCtrl::mouse_move(const MouseEvent& e) {
    if (pressed_ < 0) return;
    const int key = key_at(e.at);
    // Over no key the held key keeps sounding.
    if (key >= 0) press(key);  // sliding to another key plays it
}

void CMyKeyboardCtrl::mouse_up(const MouseEvent&) {
    if (pressed_ < 0) return;
    release_key();
    release_capture();
}

// White keys are painted first; then each white key's semitone above is tried, so black keys land
// on top. A semitone above that is white is skipped.
void CMyKeyboardCtrl::paint_self(PaintContext& dc) {
    const int whites = rect.width() / WHITE_WIDTH;
    for (int w = 0; w < whites; ++w) {
        const int key = FIRST_KEY + (w / 7) * 12 + WHITE_OFFSETS[w % 7];
        const Rect r = key_rect(key);
        if (r.empty()) continue;
        dc.fill_rect(r, key == pressed_ ? PRESSED : WHITE);
        dc.frame_rect(r, OUTLINE);
    }
    for (int w = 0; w < whites; ++w) {
        const int key = FIRST_KEY + (w / 7) * 12 + WHITE_OFFSETS[w % 7] + 1;
        if (!is_black(key)) continue;
        const Rect r = key_rect(key);
        if (!r.empty()) dc.fill_rect(r, key == pressed_ ? PRESSED : BLACK);
    }
}

}  // namespace tf
