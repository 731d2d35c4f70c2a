#pragma once
// Program and parameter changes from single keys, for playing with a
// plug-in from the terminal:
//   + / -   next / previous program        0-9   pick a parameter (digits
//   [ / ]   move it down / up a step               typed in a row make one
//   { / }   ... a big step                         number)
//   ?       list the keys                  q     quit
// Every change prints the program's name or the parameter as the plug-in
// shows it.
//
// Threads: the control (main) thread only; the plug-in takes parameter and
// program changes from it while its audio runs, as from a host's editor.

#include <cstdio>

namespace tf {

class VstHost;

class KeyCommands {
public:
    KeyCommands(VstHost& plugin, FILE* out);
    // False when the key asks to quit.
    bool key(char c);
    void print_help();

private:
    void step_program(int by);
    void pick_parameter(int digit);
    void step_parameter(float by);
    void show_parameter();

    VstHost& plugin_;
    FILE* out_;
    int parameter_ = 0;
    bool picking_ = false;  // the last key was a digit: the next one extends the number
};

}  // namespace tf
