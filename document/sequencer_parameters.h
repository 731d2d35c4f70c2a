#pragma once
// The named values a sequencer's panel edits: "BPM", "StepNum",
// "StepCount", "Bar", "Pattern", "Note", "Velocity", "Modulation", "Slide",
// "Mode" and "Beat". Each reads and writes the pattern store through a pair
// of functions; a change tells every value of the store, since the step a
// value shows depends on the selected step and pattern. Editor thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/generic_parameter.h"

namespace tf {

class CPattSeq;

class SequencerParameter : public generic_parameter {
public:
    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;

    SequencerParameter(std::string name, int data_type, std::string list, Getter get, Setter set, bool output = false)
        : name_(std::move(name)), data_type_(data_type), list_(std::move(list)), get_(std::move(get)),
          set_(std::move(set)), output_(output) {}

    std::string value_text() const override { return get_(); }
    void set_value_text(const std::string& text) override;
    std::string name() const override { return name_; }
    int data_type() const override { return data_type_; }
    std::string enum_list() const override { return list_; }
    bool is_output() const override { return output_; }
    bool editable_as_text() const override { return !output_; }

    // Set by the store: runs after every change made through this value.
    std::function<void()> changed;

private:
    std::string name_;
    int data_type_;
    std::string list_;
    Getter get_;
    Setter set_;
    bool output_;
};

class SequencerParameters {
public:
    explicit SequencerParameters(CPattSeq& store);
    // The value of that name, or null.
    SequencerParameter* find(std::string_view name) const;
    const std::vector<std::unique_ptr<SequencerParameter>>& all() const { return list_; }
    // Tells every value's watchers that it may read differently now
    // (argument 1: the change came from elsewhere than the value itself).
    void notify_all(int argument);

private:
    std::vector<std::unique_ptr<SequencerParameter>> list_;
};

// A note name or number as the "Note" value takes it: "C4" and "48" are 48,
// "C#5" 61, "***" or "-" a rest (-1). False for anything else.
bool parse_sequencer_note(const std::string& text, std::int32_t& note);

}  // namespace tf
