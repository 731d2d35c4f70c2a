#pragma once
// Building a patch in code: the steps a person takes in an editor, each one
// throwing std::runtime_error with what went wrong, for callers that make
// known patches and treat any failure as a fault of their own.

#include <string>
#include <string_view>

namespace tf {

class CContainer;
class CPlug2;
class CUG;

// Makes a module of `type` titled `title` inside `where`.
CUG* add_module(CContainer& where, const std::string& type, const std::string& title);
// The pin of `module` called `name`.
CPlug2& pin_named(CUG& module, std::string_view name);
// The module's first spare pin; wiring it makes it real and grows a new spare.
CPlug2& first_spare(CUG& module);
// Wires `from` to `to` under the editor's connection rules.
void wire(CPlug2& from, CPlug2& to);

}  // namespace tf
