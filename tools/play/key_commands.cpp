/*
 * Turns single keys into program and parameter changes on the plug-in, printing each result to
 * `out_` and flushing so it shows at once. key() dispatches the key; digits typed in a row build a
 * parameter number through `picking_` and `parameter_`, and the step keys then move that
 * parameter.
 */
#include "tools/play/key_commands.h"

#include <algorithm>
#include <string>

#include "host/vst_host.h"

namespace tf {

namespace {
constexpr float kSmallStep = 0.01f;
constexpr float kBigStep = 0.1f;
}  // namespace

KeyCommands::KeyCommands(VstHost& plugin, FILE* out) : plugin_(plugin), out_(out) {}

void KeyCommands::print_help() {
    std::fprintf(out_,
                 "keys: +/- next/previous program, 0-9 pick a parameter, [/] move it a step,\n"
                 "      {/} a big step, ? this help, q quit (%d program(s), %d parameter(s))\n",
                 plugin_.num_programs(), plugin_.num_params());
    std::fflush(out_);
}

// A digit updates the picked parameter before the switch, which ignores digits; any other key ends
// the number, so '1', '[', '2' picks 2, not 12.
bool KeyCommands::key(char c) {
    const bool digit = c >= '0' && c <= '9';
    if (digit) {
        pick_parameter(c - '0');
    } else {
        picking_ = false;
    }
    switch (c) {
        case '+':
        case '=': step_program(1); break;
        case '-':
        case '_': step_program(-1); break;
        case '[': step_parameter(-kSmallStep); break;
        case ']': step_parameter(kSmallStep); break;
        case '{': step_parameter(-kBigStep); break;
        case '}': step_parameter(kBigStep); break;
        case '?':
        case 'h': print_help(); break;
        case 'q':
        case 'Q': return false;
        default: break;
    }
    return true;
}

void KeyCommands::step_program(int by) {
    const int count = plugin_.num_programs();
    if (count <= 0) {
        std::fprintf(out_, "the plug-in has no programs\n");
    } else {
        // Adding count before the second modulo keeps the index non-negative: program 0, by -1,
        // count 5 gives (-1 % 5 + 5) % 5 = 4, the last program.
        const int next = ((plugin_.program() + by) % count + count) % count;
        plugin_.set_program(next);
        std::fprintf(out_, "program %d: %s\n", plugin_.program(), plugin_.current_program_name().c_str());
    }
    std::fflush(out_);
}

void KeyCommands::pick_parameter(int digit) {
    const int count = plugin_.num_params();
    const int extended = parameter_ * 10 + digit;
    // A digit extends the number only if the result exists: after '1', a '2' gives 12 with 20
    // parameters but just 2 with 10.
    parameter_ = picking_ && extended < count ? extended : digit;
    picking_ = true;
    // Reached only when a single digit is out of range, such as '5' with 3 parameters or any digit
    // with none; the pick then resets to 0.
    if (parameter_ >= count) {
        std::fprintf(out_, "no parameter %d: the plug-in has %d\n", parameter_, count);
        std::fflush(out_);
        parameter_ = 0;
        picking_ = false;
        return;
    }
    show_parameter();
}

void KeyCommands::step_parameter(float by) {
    // Checks the index against the plug-in's current count; with no parameters even index 0 fails
    // here.
    if (parameter_ >= plugin_.num_params()) {
        std::fprintf(out_, "the plug-in has no parameters\n");
        std::fflush(out_);
        return;
    }
    // The value stays in the normalized range 0 to 1, so a step past either end stops there.
    plugin_.set_parameter(parameter_, std::clamp(plugin_.get_parameter(parameter_) + by, 0.0f, 1.0f));
    show_parameter();
}

void KeyCommands::show_parameter() {
    const std::string label = plugin_.param_label(parameter_);
    std::fprintf(out_, "parameter %d: %s = %s%s%s (%.2f)\n", parameter_, plugin_.param_name(parameter_).c_str(),
                 plugin_.param_display(parameter_).c_str(), label.empty() ? "" : " ", label.c_str(),
                 static_cast<double>(plugin_.get_parameter(parameter_)));
    std::fflush(out_);
}

}  // namespace tf
