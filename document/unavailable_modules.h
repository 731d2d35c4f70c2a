#pragma once
// Modules of a loaded patch that this build cannot make: their type name is
// unknown to the registry, or the type has an engine unit that this build
// does not carry. Such a module makes no sound and passes nothing on, so the
// load says so, once per module.

#include <string>
#include <vector>

namespace tf {

class CContainer;

struct UnavailableModule {
    std::string title;      // the module's title, else its type name
    std::string type_name;  // as the patch names it
};

// Every enabled module under `root` (containers searched too), in document
// order. Editor thread.
std::vector<UnavailableModule> find_unavailable_modules(const CContainer& root);

// "<title> : the module type \"<type>\" is not available in this version"
std::string unavailable_module_message(const UnavailableModule& module);

// Shows the message of every unavailable module under `root` through the
// message sink. Editor thread (load).
void report_unavailable_modules(const CContainer& root);

}  // namespace tf
