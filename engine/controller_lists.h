#pragma once
// MIDI controller routing inside a container: one list of listening modules
// per controller number, and the interfaces the controller automation meets
// across layers (the container's patch parameters, its controller sender).
// Everything here runs on the audio thread once the engine runs; entering a
// list links the module in place and never allocates.

#include <array>
#include <cstdint>

namespace tf {

// A module that takes controller values (a control: "Slider", "List Entry").
class ControllerClient {
public:
    virtual ~ControllerClient();
    // "MIDI Controller ID": -1 none, 0..127 a controller; 99 and 101 listen
    // to Data Entry while the non-registered (99) or registered (101)
    // parameter given by controller_nrpn is selected.
    virtual int controller_id() const = 0;
    virtual int controller_nrpn() const = 0;
    // Takes a value 0..1 from controller `number` at `time`.
    virtual void take_controller(std::uint32_t time, int number, float x) = 0;
    // The module's value as 0..1, for sending it out.
    virtual float controller_value() const = 0;

private:
    friend class ControllerLists;
    class ControllerLists* lists_ = nullptr;
    ControllerClient* next_ = nullptr;
    ControllerClient* previous_ = nullptr;
    int list_ = -1;
};

class ControllerLists {
public:
    static constexpr int list_count = 128;
    // The Data Entry controller, where ids 99 and 101 listen.
    static constexpr int data_entry = 6;

    ControllerLists() = default;
    ~ControllerLists();
    ControllerLists(const ControllerLists&) = delete;
    ControllerLists& operator=(const ControllerLists&) = delete;

    // Takes the client out of any list and puts it at the front of the list
    // its id names (none for a negative id).
    void enter(ControllerClient& client);
    void remove(ControllerClient& client);
    // Hands x to the clients of controller n; those listening to a
    // parameter number take it only while that number is selected (-1: none).
    void dispatch(std::uint32_t time, int n, int rpn, int nrpn, float x) const;
    template <class F>
    void for_each(F&& f) const {
        for (ControllerClient* head : heads_)
            for (ControllerClient* c = head; c; c = c->next_) f(*c);
    }
    ControllerClient* head(int n) const { return n >= 0 && n < list_count ? heads_[n] : nullptr; }

private:
    std::array<ControllerClient*, list_count> heads_{};
};

// The container's patch parameters, as the automator reaches them.
class ControllerCodeSink {
public:
    virtual ~ControllerCodeSink() = default;
    // Controller code: 0x2000000 + n, 0x3000000 + RPN or 0x4000000 + NRPN
    // (Data Entry with that parameter selected), 0x2000006 (Data Entry alone).
    virtual void on_midi_controller(std::uint32_t time, std::int32_t code, float x) = 0;
};

// The container's sender of controller messages ("MIDI Automator Output").
class ControllerSender {
public:
    virtual ~ControllerSender() = default;
    virtual void send_controller(std::uint32_t time, int id, int number, float x) = 0;
    // flag 1: a program switch applied the value (sent only with "Send All On
    // Patch Change"); 0: an edit.
    virtual void send_for_parameter(std::uint32_t time, float x, std::int32_t code, int program_change_flag) = 0;
};

constexpr std::int32_t controller_code_none = -1;
constexpr std::int32_t controller_code_learn = -2;
constexpr std::int32_t controller_code_cc = 0x2000000;
constexpr std::int32_t controller_code_rpn = 0x3000000;
constexpr std::int32_t controller_code_nrpn = 0x4000000;

}  // namespace tf
