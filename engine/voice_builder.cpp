/*
 * Turns a container's voice 0 into the template for polyphony and copies it into further voices
 * while the graph is built. The static hook at the end routes every build through
 * MakeVoicesForContainer, which clamps the polyphony and calls AnalyseVoices. AnalyseVoices marks
 * which modules lie between the note source and the voice inputs, puts adders where voice signals
 * leave, and adds one monitor. MakeVoice then clones voice 0's voice modules into each new voice.
 * The helpers rely on the container appending every added module to its last voice, so modules
 * made for another voice must be moved there.
 */
#include "engine/voice_builder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/audio_master.h"
#include "engine/connect_plugs.h"
#include "engine/graph_builder.h"
#include "engine/module_factory.h"
#include "engine/ug_container.h"
#include "engine/ug_notesource.h"
#include "engine/voice_watch.h"

namespace tf {

namespace {

bool IsVoiceModule(const ug_base* m) { return (m->flags & UGF_VOICE_MOD) != 0; }

// A stable sort, so modules with equal sort_order keep the order in which they were added.
void SortVoiceList(Voice& voice) {
    std::stable_sort(voice.modules.begin(), voice.modules.end(),
                     [](const ug_base* a, const ug_base* b) { return a->sort_order < b->sort_order; });
}

// Moves a module the container just appended to its last voice into `voice`.
void MoveIntoVoice(ug_container& container, ug_base* module, Voice& voice) {
    Voice& last = *container.voices.back();
    // When `voice` is the last voice the module is already in place; erasing and pushing would
    // only move it to the end.
    if (&last == &voice) return;
    last.modules.erase(std::remove(last.modules.begin(), last.modules.end(), module), last.modules.end());
    voice.modules.push_back(module);
}

// Where a voice module's signal leaves the voice into a single input, an
// adder takes every voice's copy of the signal and feeds the sum on.
void AddBoundaryAdders(ug_container& container, Voice& voice) {
    // A copy, because MoveIntoVoice pushes adders onto voice.modules inside this loop.
    const std::vector<ug_base*> voice_modules = voice.modules;
    for (ug_base* m : voice_modules) {
        if (!IsVoiceModule(m)) continue;
        for (int i = m->PlugCount() - 1; i >= 0; --i) {
            UPlug* pin = m->GetPlug(i);
            if (pin->direction != DR_OUT) continue;
            // A copy, because UnlinkConnection and ConnectPlugs change pin->connections while it
            // is walked.
            const std::vector<UConnection*> wires = pin->connections;
            for (UConnection* c : wires) {
                UPlug* to = c->to;
                ug_base* dest = to->owner;
                // Wires into another voice module stay inside the voice, and multi-inputs are left
                // as they are; only a single input outside gets an adder.
                if (IsVoiceModule(dest) || to->IsMultiInput()) continue;
                const char* type = pin->data_type == PT_AUDIO  ? "Float Adder"
                                   : pin->data_type == PT_MIDI ? "MIDI Adder2"
                                                               : nullptr;
                if (!type) continue;  // settings of other types stay wired to voice 0's copy
                std::unique_ptr<ug_base> made = CreateModuleByName(type);
                if (!made || made->PlugCount() != 0) continue;
                UnlinkConnection(c);
                // The adder is made in the voice module's own container when it has one, so it
                // sits beside the module it sums.
                ug_container* home = m->ParentContainer() ? m->ParentContainer() : &container;
                ug_base* adder = home->AddHiddenModule(std::move(made));
                MoveIntoVoice(*home, adder, voice);
                // Between the voices and the destination in the run order.
                adder->sort_order = dest->sort_order + 1;
                ConnectPlugs(pin, adder->GetPlug(1));
                // The redirect is cleared while the adder's output is wired to `to`, and only then
                // pointed at the adder's input plug 1.
                to->redirect = nullptr;
                ConnectPlugs(adder->GetPlug(0), to);
                if (dest->flags & UGF_DISPLAY) adder->flags |= UGF_DISPLAY;
                to->redirect = adder->GetPlug(1);
                adder->flags |= UGF_VOICE_BOUNDARY;
            }
        }
    }
    // The adders were appended with new sort orders, so the list is sorted again.
    SortVoiceList(voice);
}

// The upstream mark and its results, for a note source that plays notes.
void MarkVoiceModules(Voice& voice) {
    // All upstream marks are set before any flag is read. A module becomes a voice module only if
    // it carries both the downstream mark from the note source and this upstream mark.
    for (ug_base* m : voice.modules)
        if (m->HasVoiceInputMarked()) m->MarkUpstream();
    for (ug_base* m : voice.modules)
        if ((m->flags & UGF_MARKED_DOWN) && (m->flags & UGF_MARKED_UP)) m->flags |= UGF_VOICE_MOD;
}

}  // namespace

// A voice gets at most one monitor, made only when it first finds an audio output wired to
// something that is neither a voice module nor a display. Every such output is then wired to the
// monitor's plug 1. If the module made is not a voice_watch, the function returns without a
// monitor and without sorting.
void AddVoiceMonitor(ug_container& container, Voice& voice) {
    ug_base* monitor = nullptr;
    const std::vector<ug_base*> voice_modules = voice.modules;
    for (ug_base* m : voice_modules) {
        if (!IsVoiceModule(m) || m == monitor) continue;
        for (auto& pin : m->plugs) {
            if (pin->direction != DR_OUT || pin->data_type != PT_AUDIO || pin->connections.empty()) continue;
            const bool leaves = std::any_of(pin->connections.begin(), pin->connections.end(), [](UConnection* c) {
                return !(c->to->owner->flags & (UGF_VOICE_MOD | UGF_DISPLAY));
            });
            if (!leaves) continue;
            if (!monitor) {
                std::unique_ptr<ug_base> made = CreateModuleByName("VoiceMonitor");
                auto* watch = dynamic_cast<voice_watch*>(made.get());
                if (!watch) return;
                ug_base* typed = made.get();
                // Master, parent and program scope are set before AddModule, and plugs are made
                // from declarations if there are none, so SetupPlugs after AddModule finds them.
                typed->master = container.master;
                typed->parent = &container;
                typed->program_scope = container.program_scope;
                if (typed->PlugCount() == 0) typed->CreatePlugsFromDeclarations();
                container.AddModule(std::move(made));
                typed->SetupPlugs();
                watch->SetVoice(&voice);
                MoveIntoVoice(container, typed, voice);
                typed->flags |= UGF_VOICE_MOD;
                monitor = typed;
            }
            // The pin itself: a boundary adder's redirect would sum every voice.
            ConnectPlugs(pin.get(), monitor->GetPlug(1));
        }
    }
    SortVoiceList(voice);
}

void AnalyseVoices(ug_container& container) {
    Voice& voice = *container.voices.front();
    auto* note_source = dynamic_cast<ug_notesource*>(voice.note_source);
    if (!note_source) return;
    note_source->MarkDownstream();
    // A note source that tags drum voices does only that: it gets no voice marks, adders or
    // monitor.
    if (note_source->TagsDrumVoices()) {
        note_source->TagDrumVoices(container);
        return;
    }
    voice.release_time = 0;  // until its first note
    MarkVoiceModules(voice);
    // Adders are added only when every voice is built up front.
    if (note_source->MakesVoicesUpFront()) AddBoundaryAdders(container, voice);
    AddVoiceMonitor(container, voice);
}

Voice& MakeVoice(ug_container& container) {
    auto made = std::make_unique<Voice>();
    // voice_number is the index the voice takes: with 3 voices present it gets 3.
    made->release_time = 0;  // never played: the first choice for a note, and suspended once silent
    made->voice_number = static_cast<std::int32_t>(container.voices.size());
    Voice& voice = *made;
    // Pushed before cloning, so AddModule appends each clone to this voice.
    container.voices.push_back(std::move(made));
    Voice& first = *container.voices.front();
    std::vector<std::pair<ug_base*, ug_base*>> pairs;
    const std::vector<ug_base*> originals = first.modules;
    for (ug_base* m : originals) {
        if (!IsVoiceModule(m)) continue;
        std::unique_ptr<ug_base> clone = m->Clone();
        clone->flags |= UGF_VOICE_MOD;
        ug_base* c = container.AddModule(std::move(clone));  // appended to the new (last) voice
        c->master = container.master;
        if (m == first.note_source) voice.note_source = c;
        pairs.emplace_back(m, c);
    }
    // Copies inside copied containers are wired by the same map.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (auto* inner = dynamic_cast<ug_container*>(pairs[i].second))
            pairs.insert(pairs.end(), inner->inner_clones().begin(), inner->inner_clones().end());
    const std::size_t outer_count = static_cast<std::size_t>(std::count_if(
        first.modules.begin(), first.modules.end(), [](const ug_base* m) { return IsVoiceModule(m); }));
    // Only the first outer_count pairs, one per cloned voice module, get CloneConnections. The
    // inner pairs serve only as lookup entries in the map.
    for (std::size_t i = 0; i < outer_count && i < pairs.size(); ++i)
        pairs[i].second->CloneConnections(pairs[i].first, pairs);
    return voice;
}

void MakeVoicesForContainer(ug_container& container) {
    // The setting is taken once per build, within its declared range.
    const int polyphony = std::clamp<int>(container.polyphony_setting, 1, 200);
    container.polyphony = static_cast<std::int16_t>(polyphony);
    auto* note_source = dynamic_cast<ug_notesource*>(container.voices.front()->note_source);
    if (!note_source) return;
    AnalyseVoices(container);
    if (!note_source->MakesVoicesUpFront()) return;
    while (static_cast<int>(container.voices.size()) < polyphony) MakeVoice(container);
}

namespace {
// Runs at static initialisation, so the hook is set before any graph is built.
const bool hook_installed = [] {
    graph_build_hooks().make_voices = &MakeVoicesForContainer;
    return true;
}();
}  // namespace

}  // namespace tf
