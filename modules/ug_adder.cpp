/*
 * Sums every wire on the multi-input into "Out". A source that stops running leaves the value it
 * held, and these values are folded into static_sum_. Running sources' sample buffers are summed
 * per block through BlockMath. ChooseProcess rebuilds both after each plug state change and picks
 * one of three process functions.
 */
#include "modules/ug_adder.h"

#include <algorithm>

#include "engine/audio_master.h"
#include "engine/block_math.h"
#include "engine/module_registration.h"

namespace tf {

namespace {
ModuleClassRegistration<ug_adder> ug_adder_registration("Float Adder");
}  // namespace

void ug_adder::ListInterface(InterfaceList& list) {
    list.emplace_back(nullptr, "Out", DR_OUT, PT_AUDIO, "0", "", 0, "", &output_ptr);
    list.emplace_back(&inputs, "In", DR_IN, PT_AUDIO, "0", "", PF_MULTI_INPUT | PF_NON_VOICE_INPUT, "");
}

void ug_adder::Open() {
    running_.reserve(inputs.entries.size());  // no allocation when sources start running
    block_math_ = &GetBlockMath();
    static_sum_ = 0.0f;
    SetProcessFunction(&ug_adder::process_static);
    ug_base::Open();
}

void ug_adder::OnPlugStateChange(std::uint32_t time, UConnection* connection, int state) {
    inputs.SetSourceState(connection, state);
    if (state != ST_RUN) {
        // The source holds its value from now on: keep it in its entry.
        const USampBlock* source = connection->from->GetSamplePtr();
        const int position = block_position();
        // Every entry wired to the stopping source keeps its value, and an entry with no source
        // block is skipped.
        for (adder_input_info& entry : inputs.entries)
            if (entry.source_block == source && source) entry.static_value = source->Get(position);
    }
    ChooseProcess(time);
}

void ug_adder::ChooseProcess(std::uint32_t time) {
    static_sum_ = 0.0f;
    running_.clear();
    for (int i = 0; i < inputs.count(); ++i) {
        const adder_input_info& entry = inputs.entries[static_cast<std::size_t>(i)];
        if (inputs.state(i) == ST_RUN) {
            // A running entry with no source block adds nothing, neither per sample nor to the
            // static sum.
            if (entry.source_block) running_.push_back(entry.source_block->samples);
        } else {
            static_sum_ += entry.static_value;
        }
    }
    UPlug* out = GetPlug(0);
    // With no running source, the output is declared static and the sleep countdown restarts.
    if (running_.empty()) {
        out->TransmitState(time, ST_STATIC);
        ResetSleepCountdown();
        SetProcessFunction(&ug_adder::process_static);
    } else {
        out->TransmitState(time, ST_RUN);
        // A zero static sum lets the running path skip adding a constant. For example, static
        // values 0.5 and -0.5 take this path.
        if (static_sum_ == 0.0f) SetProcessFunction(&ug_adder::process_running);
        else SetProcessFunction(&ug_adder::process_running_with_static);
    }
}

void ug_adder::process_static(int offset, int count) {
    std::fill(output_ptr + offset, output_ptr + offset + count, static_sum_);
    sleep_countdown -= count;
    // Once a whole countdown has been filled with the constant, SleepCheck takes over processing.
    if (sleep_countdown <= 0) SetProcessFunction(&ug_base::SleepCheck);
}

void ug_adder::process_running(int offset, int count) {
    block_math_->sum(output_ptr + offset, running_.data(), running_.size(), offset, count, 0.0f);
}

void ug_adder::process_running_with_static(int offset, int count) {
    block_math_->sum(output_ptr + offset, running_.data(), running_.size(), offset, count, static_sum_);
}

}  // namespace tf
