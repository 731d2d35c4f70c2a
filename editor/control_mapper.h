#pragma once
// How a bitmap widget reaches its value: a mapper turns the widget's
// position (0…1) into a value of something else and back.

#include <string>

namespace tf {

class generic_parameter;

class control_mapper {
public:
    virtual ~control_mapper() = default;
    // The widget moved to x (0…1).
    virtual void set(float x) = 0;
    // Where the widget should stand (0…1).
    virtual float get() const = 0;
    virtual std::string tool_tip_text() const { return {}; }
    // What the mapper watches for value changes; null when nothing.
    virtual generic_parameter* watched() const { return nullptr; }
    // What a press on the widget edits (the host hears the edit begin and
    // end); the watched parameter unless the mapper says otherwise.
    virtual generic_parameter* edited() const { return watched(); }
    // The watched parameter is going away.
    virtual void drop() {}
};

// The normalised value of a generic parameter.
class control_mapper_bmc_param : public control_mapper {
public:
    explicit control_mapper_bmc_param(generic_parameter& p) : parameter_(&p) {}
    void set(float x) override;
    float get() const override;
    std::string tool_tip_text() const override;
    generic_parameter* watched() const override { return parameter_; }
    void drop() override { parameter_ = nullptr; }

private:
    generic_parameter* parameter_;
};

}  // namespace tf
