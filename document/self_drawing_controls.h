#pragma once
// The owner-drawn panel controls: modules whose panel presence is an area
// they draw themselves. Ctl_SelfDrawing and its family are controls (they
// keep a value per program); Ctl_SelfDrawing2 and its family are plain
// modules whose record adds the drawing area's rectangle. Editor thread only.

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "document/control.h"
#include "document/cug.h"
#include "document/envelope_points.h"
#include "document/msg_stream.h"
#include "document/ui_msg_target.h"
#include "document/wave_shape_points.h"

namespace tf {

class Ctl_SelfDrawing : public CControl {
public:
    explicit Ctl_SelfDrawing(int kind = KIND_DOUBLE) : CControl(kind) {}
    const ArchiveClass& archive_class() const override;
};

// Controls drawn by a module that this runtime does not run yet; they load,
// keep their values and show their area.
class Ctl_FreqAn : public Ctl_SelfDrawing {
public:
    const ArchiveClass& archive_class() const override;
};
class Ctl_FreqResp : public Ctl_SelfDrawing {
public:
    const ArchiveClass& archive_class() const override;
};
class Ctl_GenProg : public Ctl_SelfDrawing {
public:
    const ArchiveClass& archive_class() const override;
};
class Ctl_Soundfont_base : public Ctl_SelfDrawing {
public:
    const ArchiveClass& archive_class() const override;
};
class Ctl_SamplePlay2 : public Ctl_SelfDrawing {
public:
    const ArchiveClass& archive_class() const override;
};

// The envelope editor of "Multistage Env". Its value (a text per program) is
// the point list of EnvelopePoints.
class Ctl_Env_Edit : public Ctl_SelfDrawing {
public:
    static constexpr int CMD_DEL_SEGMENT = 34985;
    static constexpr int CMD_INS_SEGMENT = 34986;
    static constexpr int CMD_SUSTAIN_SEG = 34987;
    static constexpr int NOTE_SHAPE_CHANGED = 7;  // to the engine module

    Ctl_Env_Edit() : Ctl_SelfDrawing(KIND_TEXT) {}
    const ArchiveClass& archive_class() const override;
    // Slots left empty take the default shape.
    void open(bool loaded) override;
    // Another program may hold another shape: the engine takes it.
    void on_program_change() override;

    // The current program's points.
    EnvelopePoints points() const { return EnvelopePoints::parse(read_value(-1)); }
    // Stores the points as the current program's value, tells the watchers
    // and hands the new shape to the engine module (notification 7).
    void store_points(const EnvelopePoints& points);

    // How a new shape reaches the engine module and its voices; the engine
    // plugs it in. None set: the document only stores it.
    static std::function<void(Ctl_Env_Edit&)>& shape_sender();
};

// Keys of a clickable keyboard go to the engine module as notifications:
// 3 when a key goes down, 4 when it goes up, with the key number.
struct KeyboardNotify {
    static constexpr int CODE_KEY_DOWN = 3;
    static constexpr int CODE_KEY_UP = 4;
    static void send(CUG& module, bool down, int key);
    // The engine plugs this in; none set: keys go nowhere.
    static std::function<void(CUG&, int code, int key)>& sender();
};

class Ctl_Keyboard : public Ctl_SelfDrawing {
public:
    const ArchiveClass& archive_class() const override;
};

// A text window printing what its module sends; "<CLS>" clears it. The
// engine module's text arrives as "prnt" messages (a text) through the
// engine-to-editor queue.
class Ctl_tty : public Ctl_SelfDrawing, public ui_msg_target {
public:
    static constexpr std::size_t MAX_LINES = 200;
    static constexpr int NOTE_TEXT_CHANGED = 1000;  // to the window showing it
    static constexpr std::int32_t tag_print = make_tag("prnt");

    const ArchiveClass& archive_class() const override;
    void OnMessage(std::int32_t tag, my_input_stream& stream) override;
    // Appends text; each "<CLS>" in it clears what came before.
    void print(std::string_view text);
    const std::deque<std::string>& lines() const { return lines_; }

private:
    void append(std::string_view text);
    std::deque<std::string> lines_{std::string()};
};

class Ctl_SelfDrawing2 : public CUG {
public:
    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;
    // The drawing area on the panel.
    DocRect draw_rect{0, 0, 100, 100};

protected:
    // The rectangle after the module's record.
    void serialize_draw_rect(CArchive& ar);
};

class Ctl_Keyboard2 : public Ctl_SelfDrawing2 {
public:
    const ArchiveClass& archive_class() const override;
};

// The curve editor of "WaveShaper": edits the "shape" pin.
class Ctl_WaveShape : public Ctl_SelfDrawing2 {
public:
    // Archives before this version stored the module's record alone.
    static constexpr int FIRST_VERSION_WITH_RECT = 95271;

    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;

    CPlug2* shape_pin() const;
    std::string shape_text() const;
    // The curve of the "shape" text (the default line when it is empty).
    CurvePoints curve() const { return CurvePoints::parse(shape_text()); }
    // Writes the "shape" pin and hands it to the engine module.
    void store_shape(const std::string& text);

    // How a new "shape" text reaches the running engine module; the engine
    // plugs it in.
    static std::function<void(CUG&, CPlug2&)>& pin_sender();
};

// "WaveShaper2": the "shape" pin holds a formula.
class Ctl_WaveShape2 : public Ctl_WaveShape {
public:
    const ArchiveClass& archive_class() const override;
};

}  // namespace tf
