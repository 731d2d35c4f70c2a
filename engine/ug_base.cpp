/*
 * Implements the engine module base: sample-exact event handling, state-change delivery to pin
 * variables, suspend and sleep bookkeeping, opening, pin creation, voice marking and tagging, and
 * cloning. Run walks the module's event list and calls the current process function for the
 * samples between events, so each event takes effect at its own sample. QueueStateChange copies
 * the source pin's value into the event when it is queued. ApplyStateChangeValue writes that value
 * to the destination when the event falls due, and HandleEvent then sets the pin state and calls
 * the derived hooks. Open points stream pointers at each pin's sample block and queues a starting
 * state change for every input connection.
 */
#include "engine/ug_base.h"

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "base/message_box.h"
#include "document/fixed_text.h"
#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/ug_container.h"

namespace tf {

ug_base::ug_base() = default;

ug_base::~ug_base() {
    // Takes this module out of the master's active list and its message targets before the pins go
    // away.
    if (master && in_run_list) master->Deactivate(this);
    if (master) master->UnregisterTarget(this);
    // Variables that point into the derived part are gone by now; unlinking
    // must not touch them.
    for (auto& p : plugs)
        if (!(p->flags & UPF_OWNS_STORAGE)) p->variable = nullptr;
    plugs.clear();  // each pin unlinks and deletes its connections
    // Returns any queued events to the master's pool; without a master there is no pool to return
    // them to.
    if (master) events.Clear(master->event_pool());
}

// --- Scheduling -----------------------------------------------------------

void ug_base::Wake() {
    // Only a sleeping module is activated, so repeated calls add it to the master's list once.
    if (sleeping) {
        master->Activate(this);
        sleeping = false;
    }
}

// Example: now = 1000, clock = 1010, k = 64 gives late = 10, end = 1064, remaining = 54, and
// offset is now's block position plus 10. A clock behind now or more than k ahead counts as not
// late.
void ug_base::Run(int k) {
    // A module that joined this stretch late (StartLate) begins at its own
    // clock; the stretch ends at now + k for every module.
    int late = static_cast<std::int32_t>(clock - master->now);
    if (late < 0 || late > k) late = 0;
    const std::uint32_t end = clock + static_cast<std::uint32_t>(k - late);
    int offset = static_cast<int>(master->now - master->block_start) + late;
    int remaining = k - late;
    // Each pass either computes up to the next event and then handles everything due at that time,
    // or stops when the next event lies beyond the stretch.
    while (!events.empty()) {
        // Signed distance: an event left behind the clock is due now.
        const auto ahead = static_cast<std::int32_t>(events.front()->time - clock);
        if (ahead > 0) {
            // Beyond this stretch (always so for an empty stretch): it waits.
            if (ahead >= remaining) break;
            (this->*process_function)(offset, ahead);
            clock += static_cast<std::uint32_t>(ahead);
            remaining -= ahead;
            offset += ahead;
        }
        // Every value change of this time stamp reaches its pin before any handler runs.
        for (ug_event* e = events.front(); e && static_cast<std::int32_t>(e->time - clock) <= 0; e = e->next)
            if (e->type == UET_STAT_CHANGE) ApplyStateChangeValue(*e);
        // Pops due events in list order; an event a handler queues at or before the clock is
        // handled in this same loop.
        while (!events.empty() && static_cast<std::int32_t>(events.front()->time - clock) <= 0) {
            ug_event* e = events.PopFront();
            if (e->type == UET_STAT_CHANGE) ApplyStateChangeValue(*e);  // queued by a handler of this time
            HandleEvent(e);
            // Each handled record goes back to the master's pool.
            master->ReleaseEvent(e);
        }
    }
    (this->*process_function)(offset, remaining);
    // The clock lands on the stretch end, whatever the events handled on the way did.
    clock = end;
}

ug_event* ug_base::AddEvent(std::uint32_t time, std::int32_t type, std::int32_t value1, std::int32_t value2,
                            void* target, bool wake) {
    // Events are records from the master's pool, so a module without a master cannot queue any.
    if (!master) throw std::logic_error("ug_base::AddEvent: module has no audio master");
    ug_event* e = master->AllocateEvent(type == UET_MIDI);
    // Pool exhausted: nothing is queued and the caller gets null.
    if (!e) return nullptr;
    e->time = time;
    e->type = type;
    e->value1 = value1;
    e->value2 = value2;
    e->target = target;
    // The master queues the event for this module and is passed the wake request.
    master->AddEvent(this, e, wake);
    return e;
}

void ug_base::QueueProgramChange(std::uint32_t time, int program) { AddEvent(time, UET_PROG_CHANGE, program); }

void ug_base::RemoveStateChangeEvents(const UConnection* connection) {
    if (!master) return;
    // Matches by connection pointer, so only events for this exact connection are freed into the
    // pool.
    events.RemoveIf([connection](const ug_event& e) { return e.type == UET_STAT_CHANGE && e.target == connection; },
                    master->event_pool());
}

void ug_base::QueueStateChange(std::uint32_t time, UConnection* connection, int state) {
    // A suspended module is not woken by a state change; Resume wakes it later if events are
    // waiting.
    bool wake = true;
    if (flags & UGF_SUSPENDED) {
        wake = false;
        // A suspended module keeps, per connection, only the newest change
        // older than the current block.
        const std::uint32_t block_start = master->block_start;
        auto stale = [&](const ug_event& e) {
            return e.type == UET_STAT_CHANGE && e.target == connection && e.time < block_start;
        };
        // The last matching event in list order is the one kept.
        const ug_event* newest = nullptr;
        for (ug_event* e = events.front(); e; e = e->next)
            if (stale(*e)) newest = e;
        if (newest) {
            bool reached = false;
            // reached turns true at the kept event, so it and everything after it survive.
            // Example: stale A, B, C for one connection leaves only C.
            events.RemoveIf(
                [&](const ug_event& e) {
                    if (&e == newest) reached = true;
                    return !reached && stale(e);
                },
                master->event_pool());
        }
    }
    // The value is captured at queue time, so the destination receives it even if the source
    // changes before the event is due. Float bits pass through the int field unchanged by way of
    // bit_cast.
    std::int32_t snapshot = 0;
    const UPlug* from = connection->from;
    if (from->variable) {
        switch (from->data_type) {
            case PT_ENUM: snapshot = *from->As<std::int16_t>(); break;
            case PT_BOOL: snapshot = *from->As<bool>() ? 1 : 0; break;
            case PT_FLOAT: snapshot = std::bit_cast<std::int32_t>(*from->As<float>()); break;
            default: break;  // text and double are read from the source when applied
        }
    }
    // value1 carries the new state, value2 the captured value and target the connection.
    AddEvent(time, UET_STAT_CHANGE, state, snapshot, connection, wake);
}

void ug_base::ApplyStateChangeValue(ug_event& e) {
    // Run may apply an event's value in its pre-pass and again when popping it, so the write
    // happens only once.
    if (e.value_applied) return;
    e.value_applied = true;
    const UConnection* c = static_cast<const UConnection*>(e.target);
    UPlug* to = c->to;
    // A destination pin without a variable has nowhere to store a value.
    if (!to->variable) return;
    switch (to->data_type) {
        // Only the low 16 bits are kept, matching the int16 the snapshot was taken from.
        case PT_ENUM: *to->As<std::int16_t>() = static_cast<std::int16_t>(e.value2 & 0xFFFF); break;
        case PT_BOOL: *to->As<bool>() = e.value2 != 0; break;
        case PT_FLOAT: *to->As<float>() = std::bit_cast<float>(e.value2); break;
        // Text and double values do not fit in value2, so they are read from the source now, and
        // only from a source of the same type that has a variable.
        case PT_TEXT:
            if (c->from->data_type == PT_TEXT && c->from->variable)
                assign_text(*to->As<std::string>(), *c->from->As<std::string>());
            break;
        case PT_DOUBLE:
            if (c->from->data_type == PT_DOUBLE && c->from->variable) *to->As<double>() = *c->from->As<double>();
            break;
        default: break;
    }
}

void ug_base::HandleEvent(ug_event* e) {
    switch (e->type) {
        case UET_STAT_CHANGE: {
            auto* c = static_cast<UConnection*>(e->target);
            // The pin state is set before the hook, so OnPlugStateChange sees it; a static state
            // then drops to ST_STOP after the hook.
            c->to->state = e->value1;
            OnPlugStateChange(e->time, c, e->value1);
            if (e->value1 == ST_STATIC) c->to->state = ST_STOP;
            break;
        }
        case UET_UI_NOTIFY: OnUiNotify(e->value1, e->value2); break;
        // The value goes into the pin's variable, and the pin then sends a static state at the
        // event time.
        case UET_SET_PIN_VALUE: {
            auto* pin = static_cast<UPlug*>(e->target);
            if (pin->variable) {
                switch (pin->data_type) {
                    case PT_ENUM: *pin->As<std::int16_t>() = static_cast<std::int16_t>(e->value2); break;
                    case PT_TEXT:
                        // Null text leaves the string unchanged.
                        if (e->text) assign_text(*pin->As<std::string>(), *e->text);
                        break;
                    case PT_BOOL: *pin->As<bool>() = e->value2 != 0; break;
                    case PT_FLOAT: *pin->As<float>() = std::bit_cast<float>(e->value2); break;
                    default: break;
                }
            }
            pin->TransmitState(e->time, ST_STATIC);
            break;
        }
        case UET_CALL:
            // Runs a member function queued by QueueCall on this module.
            if (e->call) (this->*(e->call))();
            break;
        default: break;
    }
}

void ug_base::OnUiNotify(int code, std::int32_t /*value*/) {
    // Only code 1 is acted on. Each output flagged UPF_VALUE_SET sends a static state at the
    // current clock and loses the flag, so each setting is sent once.
    if (code != 1) return;
    for (auto& p : plugs) {
        if (p->direction == DR_OUT && (p->flags & UPF_VALUE_SET)) {
            p->TransmitState(clock, ST_STATIC);
            p->flags &= ~UPF_VALUE_SET;
        }
    }
}

void ug_base::Suspend() {
    // Modules flagged never to suspend ignore this call.
    if (flags & UGF_NEVER_SUSPEND) return;
    master->Deactivate(this);
    flags |= UGF_SUSPENDED;
}

void ug_base::Resume() {
    // Resume on a module that is not suspended does nothing.
    if (!(flags & UGF_SUSPENDED)) return;
    flags &= ~UGF_SUSPENDED;
    // A sleeping module rejoins the run list only when events are waiting; an awake one is
    // activated directly.
    if (sleeping) {
        if (!events.empty()) Wake();
    } else {
        master->Activate(this);
    }
    // A countdown still running restarts from a full block.
    if (sleep_countdown > 0) ResetSleepCountdown();
}

void ug_base::AddMidiEvent(std::uint32_t time, std::uint32_t message, UPlug* to_pin) {
    // The MIDI message rides in value1 and the target pin in target; this event always wakes the
    // module.
    AddEvent(time, UET_MIDI, static_cast<std::int32_t>(message), 0, to_pin, true);
}

void ug_base::OnPlugStateChange(std::uint32_t, UConnection*, int) {}
void ug_base::ListInterface(InterfaceList&) {}
void ug_base::OnModuleMessage(std::int32_t, my_input_stream&) {}
void ug_base::OnPlugCreated(int, UPlug*) {}
void ug_base::OnProgramChange(int, int) {}
// By default a module may sleep only when no events are queued.
bool ug_base::CanSleep() { return events.empty(); }

void ug_base::NotifyContainer() {
    // The notice climbs through each parent container and stops at a module with no parent.
    if (parent) parent->NotifyContainer();
}

void ug_base::OnMessage(std::int32_t tag, my_input_stream& stream) {
    // A suspended module stays asleep, but its message still reaches the hook.
    if (sleeping && !(flags & UGF_SUSPENDED)) Wake();
    OnModuleMessage(tag, stream);
}

// --- Opening --------------------------------------------------------------

void ug_base::Open() {
    // The module starts awake, in the master's run list, with a full sleep countdown.
    ResetSleepCountdown();
    master->Activate(this);
    for (auto& p : plugs) {
        // Stream pointers, and block pointers of non-output pins, point at the pin's block, or at
        // the master's silent block when the pin has none.
        if (p->stream_pointer) *p->stream_pointer = GetSamplePtr(p.get())->samples;
        if (p->block_variable && p->direction != DR_OUT) *p->block_variable = GetSamplePtr(p.get());
    }
    // Inputs and parameters are walked last pin first. Each connection queues a state change at
    // this module's clock, raised to ST_STATIC when the source state is lower. The value is also
    // copied at once when both pins have variables of the same type, so it is valid before the
    // first Run.
    for (auto it = plugs.rbegin(); it != plugs.rend(); ++it) {
        UPlug* pin = it->get();
        if (pin->direction != DR_IN && pin->direction != DR_PARAMETER) continue;
        for (UConnection* c : pin->connections) {
            QueueStateChange(clock, c, std::max(c->from->state, int{ST_STATIC}));
            if (!pin->variable || !c->from->variable || c->from->data_type != pin->data_type) continue;
            switch (pin->data_type) {
                case PT_ENUM: *pin->As<std::int16_t>() = *c->from->As<std::int16_t>(); break;
                case PT_BOOL: *pin->As<bool>() = *c->from->As<bool>(); break;
                case PT_FLOAT: *pin->As<float>() = *c->from->As<float>(); break;
                case PT_TEXT: assign_text(*pin->As<std::string>(), *c->from->As<std::string>()); break;
                case PT_DOUBLE: *pin->As<double>() = *c->from->As<double>(); break;
                default: break;
            }
        }
    }
    flags |= UGF_OPEN;
}

// Only clears the open flag; the module is not deactivated here.
void ug_base::Close() { flags &= ~UGF_OPEN; }

// --- Pins -----------------------------------------------------------------

InterfaceList ug_base::GetInterface() {
    // Each call builds a fresh list, so its variables point into this module.
    InterfaceList list;
    ListInterface(list);
    return list;
}

UPlug* ug_base::AddPlug(const InterfaceObject& declaration) {
    plugs.push_back(std::make_unique<UPlug>(this, declaration));
    // plug_names_ stays index-aligned with plugs; a bare pin gets an empty name.
    plug_names_.push_back(declaration.name);
    return plugs.back().get();
}

UPlug* ug_base::AddPlug(int direction, int data_type) {
    plugs.push_back(std::make_unique<UPlug>(this, direction, data_type));
    plug_names_.emplace_back();
    return plugs.back().get();
}

void ug_base::CreatePlugsFromDeclarations() {
    for (const InterfaceObject& d : GetInterface())
        if ((d.flags & (PF_AUTO_DUPLICATE | PF_FLAG_040)) == 0) AddPlug(d);
}

UPlug* ug_base::GetPlug(int index) const {
    if (index < 0 || index >= PlugCount())
        throw std::out_of_range("ug_base::GetPlug: pin index " + std::to_string(index) + " outside 0.." +
                                std::to_string(PlugCount() - 1));
    return plugs[static_cast<std::size_t>(index)].get();
}

UPlug* ug_base::GetParameterPlug(int n) const {
    // n counts down at each parameter pin and the pin where it reaches zero is returned. Example:
    // n = 1 returns the second parameter pin.
    for (const auto& p : plugs)
        if ((p->flags & UPF_PATCH_PARAMETER) && n-- == 0) return p.get();
    return nullptr;
}

UPlug* ug_base::GetPlugByName(std::string_view name) const {
    // Linear search through plug_names_, which holds one entry per pin.
    for (std::size_t i = 0; i < plugs.size(); ++i)
        if (plug_names_[i] == name) return plugs[i].get();
    return nullptr;
}

int ug_base::StorageBlockSize() const {
    if (!master) throw std::logic_error("ug_base: pin storage needs the audio master's block size");
    return master->block_size;
}

void ug_base::SetupPlugs() {
    // A module without a title is named after its class.
    if (name_.empty()) DefaultNameFromClass();
    audio_in_count = audio_out_count = 0;
    // Only audio pins get storage: outputs a block of the master's size, inputs size 0. The audio
    // counts are rebuilt from zero on each call.
    for (auto it = plugs.rbegin(); it != plugs.rend(); ++it) {
        UPlug* p = it->get();
        if (p->data_type != PT_AUDIO) continue;
        p->PrepareStorage(p->direction == DR_OUT ? StorageBlockSize() : 0);
        if (p->direction == DR_IN) ++audio_in_count;
        if (p->direction == DR_OUT) ++audio_out_count;
    }
}

// --- Voices ---------------------------------------------------------------

bool ug_base::HasVoiceInputMarked() {
    // True when any voice input was marked by an upstream MarkDownstream.
    for (auto& p : plugs)
        if (p->direction == DR_IN && (p->flags & UPF_VOICE_INPUT) && (p->flags & UPF_VOICE_MARKED)) return true;
    return false;
}

void ug_base::MarkDownstream() {
    // Stops at voice boundaries and at modules already marked, which also ends the recursion in a
    // cyclic graph.
    if (flags & (UGF_MARKED_DOWN | UGF_VOICE_BOUNDARY)) return;
    flags |= UGF_MARKED_DOWN;
    for (auto& p : plugs) {
        if (p->direction != DR_OUT) continue;
        for (UConnection* c : p->connections) {
            c->to->flags |= UPF_VOICE_MARKED;
            c->to->owner->MarkDownstream();
        }
    }
}

void ug_base::MarkUpstream() {
    // Walks up only from modules already marked downstream, each module once.
    if (!(flags & UGF_MARKED_DOWN) || (flags & UGF_MARKED_UP)) return;
    flags |= UGF_MARKED_UP;
    for (auto& p : plugs)
        if (p->direction == DR_IN)
            for (UConnection* c : p->connections) c->from->owner->MarkUpstream();
}

namespace {
// The shared test and update of the drum-voice tags; false: stop here.
bool UpdateVoiceTag(ug_base& m, int tag) {
    // Example: a tag of -1 becomes 3 on TagDownstream(3); a later tag 5 turns it to 0, and 0 then
    // stops every walk.
    if (m.voice_tag == 0 || m.voice_tag == tag || (m.flags & UGF_VOICE_BOUNDARY)) return false;
    m.voice_tag = m.voice_tag < 0 ? tag : 0;  // a module shared by two drum sounds is common
    return true;
}
}  // namespace

void ug_base::TagDownstream(int tag) {
    if (!UpdateVoiceTag(*this, tag)) return;
    for (auto& p : plugs) {
        if (p->direction != DR_OUT) continue;
        // Follows only connections to modules in the same parent container.
        for (UConnection* c : p->connections)
            if (c->to->owner->parent == parent) c->to->owner->TagDownstream(tag);
    }
}

void ug_base::TagUpstream(int tag) {
    if (!UpdateVoiceTag(*this, tag)) return;
    for (auto& p : plugs) {
        // Upstream walks do not follow MIDI sources.
        if (p->direction != DR_IN) continue;
        for (UConnection* c : p->connections)
            if (c->from->data_type != PT_MIDI) c->from->owner->TagUpstream(tag);
    }
}

// Called on the clone with m as its original. Pins are walked last first, and wires are rebuilt on
// this clone: outgoing ones to the same destination pin index, using the destination's clone when
// that module is flagged UGF_VOICE_MOD. Incoming wires from modules flagged UGF_VOICE_MOD are not
// copied.
void ug_base::CloneConnections(ug_base* m, const std::vector<std::pair<ug_base*, ug_base*>>& clone_map) {
    // A module not in clone_map stands for itself.
    auto clone_of = [&](ug_base* module) -> ug_base* {
        for (const auto& [original, clone] : clone_map)
            if (original == module) return clone;
        return module;
    };
    for (int i = m->PlugCount() - 1; i >= 0; --i) {
        UPlug* pin = m->GetPlug(i);
        // Connecting may put adders in and change the list; walk a copy.
        const std::vector<UConnection*> wires(pin->connections.rbegin(), pin->connections.rend());
        for (UConnection* c : wires) {
            if (c->from->owner == m) {
                ug_base* dest = c->to->owner;
                if (dest->flags & UGF_VOICE_MOD) dest = clone_of(dest);
                const int to_index = c->to->index();
                // Pins missing on this clone or on the destination are skipped rather than
                // connected.
                if (i < PlugCount() && to_index >= 0 && to_index < dest->PlugCount())
                    ConnectPlugs(GetPlug(i), dest->GetPlug(to_index));
            } else if (c->to->owner == m && !(c->from->owner->flags & UGF_VOICE_MOD)) {
                if (i < PlugCount()) ConnectPlugs(c->from, GetPlug(i));
            }
        }
    }
}

std::unique_ptr<ug_base> ug_base::Clone() {
    // Create makes a blank instance of the derived class, and CopyIntoClone fills it in.
    std::unique_ptr<ug_base> clone = Create();
    CopyIntoClone(*clone);
    return clone;
}

void ug_base::CopyIntoClone(ug_base& clone) {
    // The clone is inserted right after this module in the next_clone chain.
    clone.next_clone = next_clone;
    next_clone = &clone;
    clone.document_module = document_module;
    clone.handle = handle;
    clone.sort_order = sort_order;
    clone.parent = parent;
    clone.program_scope = program_scope;
    clone.master = master;
    clone.name_ = name_;
    // Pins come from the clone's own declarations, so their variables point into the clone.
    clone.CreatePlugsFromDeclarations();
    // Any extra pins of the original become bare pins with the same direction, type, flags and
    // name, minus storage ownership and the value-set flag.
    for (int i = clone.PlugCount(); i < PlugCount(); ++i) {
        const UPlug* original = GetPlug(i);
        UPlug* p = clone.AddPlug(original->direction, original->data_type);
        p->flags = original->flags & ~(UPF_OWNS_STORAGE | UPF_VALUE_SET);
        clone.plug_names_.back() = plug_names_[static_cast<std::size_t>(i)];
    }
    // Storage is set up only after every pin exists.
    clone.SetupPlugs();
    // The clone starts neither suspended nor open, and carries the clone flag.
    clone.flags = (flags & ~(UGF_SUSPENDED | UGF_OPEN)) | UGF_CLONE;
}

// --- Helpers --------------------------------------------------------------

int ug_base::block_size() const { return master->block_size; }
float ug_base::sample_rate() const { return master->sample_rate; }
// Clock minus block start; for example, block start 1000 and clock 1010 give position 10.
int ug_base::block_position() const { return static_cast<int>(clock - master->block_start); }

USampBlock* ug_base::GetSamplePtr(const UPlug* pin) {
    USampBlock* block = pin->GetSamplePtr();
    // A pin with no block reads the master's silent block; the result is null only when neither
    // exists.
    if (!block && pin->owner && pin->owner->master) block = pin->owner->master->silent_block();
    return block;
}

// Reads the pin's sample at this module's current block position.
float ug_base::GetValue(const UPlug* pin) const { return GetSamplePtr(pin)->Get(block_position()); }

// The countdown starts at one block of samples, or 0 without a master.
void ug_base::ResetSleepCountdown() { sleep_countdown = master ? master->block_size : 0; }

void ug_base::SleepCheck(int, int) {
    // Deactivates once, when the module may sleep and no events wait; a call while already
    // sleeping does nothing.
    if (CanSleep() && events.empty() && !sleeping) {
        master->Deactivate(this);
        sleeping = true;
    }
}

void ug_base::process_nothing(int, int) {}

void ug_base::PostUiNotify(int code, std::int32_t value) {
    // Without a master the notice is handled at once on the calling thread.
    if (master) master->PostUiNotify(this, code, value);
    else OnUiNotify(code, value);
}

void ug_base::ReportError(std::string_view text) {
    // Without a master the text is shown in a message box instead.
    if (master) master->errors().Push(name_, " : ", text);
    else show_message(name_ + " : " + std::string(text));
}

void ug_base::SetDocumentModule(CUG* module, std::string title) {
    document_module = module;
    name_ = std::move(title);
}

void ug_base::DefaultNameFromClass() {
    // Demangles the RTTI name when possible, else keeps the raw name, then strips a leading class
    // or tf prefix. Example: tf::ug_adder becomes ug_adder.
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // free also accepts the null returned when demangling fails.
    std::free(demangled);
    if (name.rfind("class ", 0) == 0) name.erase(0, 6);
    if (name.rfind("tf::", 0) == 0) name.erase(0, 4);
    name_ = name;
}

}  // namespace tf
