/*
 * Runs OS commands for the "OS Command" module without blocking the module's own processing. On
 * each rising edge of the trigger, ug_system_command copies the command text into
 * CommandLauncher's fixed ring of slots. A worker thread started in Open takes each command out,
 * splits it into arguments and spawns it with posix_spawnp in the library's folder. While idle,
 * the worker reaps finished children, and it counts failed launches, which the module reports at
 * its next trigger.
 */
#include "modules/system_command.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "engine/module_registration.h"

// This is passed to posix_spawnp, so each child inherits this process's environment.
extern char** environ;

namespace tf {

namespace {
ModuleClassRegistration<ug_system_command> system_command_registration("OS Command");
}  // namespace

// Splits on unquoted spaces, tabs and line breaks. A double quote toggles quoting and is dropped,
// and \" gives a literal quote. A quote alone marks a word, so "" yields an empty argument. For
// example, run "a b" c\"d gives run, a b and c"d.
std::vector<std::string> SplitCommandLine(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool in_word = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            in_word = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (in_word) args.push_back(std::move(current));
            current.clear();
            in_word = false;
        } else {
            current += c;
            in_word = true;
        }
    }
    if (in_word) args.push_back(std::move(current));
    return args;
}

std::string LibraryFolder() {
    Dl_info info{};
    // dladdr on a function of this binary names the object file that holds it. The parent folder
    // of that file is returned, or an empty string if the lookup or absolute() fails.
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string() : path.parent_path().string();
}

// --- Launcher -------------------------------------------------------------

void CommandLauncher::Start(std::string folder) {
    // Any earlier worker is joined first, so the indices and folder are never reset under a
    // running thread.
    Stop();
    folder_ = std::move(folder);
    write_.store(0);
    read_.store(0);
    running_.store(true, std::memory_order_release);
    worker_ = std::thread(&CommandLauncher::Work, this);
}

void CommandLauncher::Stop() {
    running_.store(false, std::memory_order_release);
    if (worker_.joinable()) worker_.join();
}

// Write and read are unsigned counters that only grow, so w - read counts waiting commands even
// across wraparound. A command of kMaxCommand bytes or more, or a full ring, is refused rather
// than waited for.
bool CommandLauncher::Post(std::string_view command) {
    if (command.size() >= kMaxCommand) return false;
    const unsigned w = write_.load(std::memory_order_relaxed);
    if (w - read_.load(std::memory_order_acquire) >= kSlots) return false;
    const std::size_t slot = w % kSlots;
    std::memcpy(slots_[slot].data(), command.data(), command.size());
    lengths_[slot] = command.size();
    // The release store publishes the copied bytes and length before the worker can see the new
    // index.
    write_.store(w + 1, std::memory_order_release);
    return true;
}

void CommandLauncher::Work() {
    using namespace std::chrono_literals;
    while (running_.load(std::memory_order_acquire)) {
        const unsigned r = read_.load(std::memory_order_relaxed);
        // This acquire load pairs with Post's release, so the slot's bytes are complete when they
        // are read.
        if (r != write_.load(std::memory_order_acquire)) {
            const std::size_t slot = r % kSlots;
            const std::string command(slots_[slot].data(), lengths_[slot]);
            // The slot is freed as soon as it is copied, before the possibly slow spawn, so Post
            // can reuse it meanwhile.
            read_.store(r + 1, std::memory_order_release);
            Launch(command);
        } else {
            Reap();
            std::this_thread::sleep_for(10ms);
        }
    }
    // After stopping, children that have finished are collected once more; any still running are
    // left.
    Reap();
}

void CommandLauncher::Launch(std::string_view command) {
    std::vector<std::string> args = SplitCommandLine(command);
    // A command of only whitespace does nothing and counts as neither started nor failed.
    if (args.empty()) return;
    std::vector<char*> argv;
    // argv points into args, so args must outlive the spawn call.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the library's folder; this process's folder is never changed.
    if (!folder_.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        // children_ is touched only by the worker thread, through Launch and Reap.
        children_.push_back(pid);
        started_.fetch_add(1, std::memory_order_release);
    } else {
        failed_.fetch_add(1, std::memory_order_release);
    }
}

void CommandLauncher::Reap() {
    // Collect finished children so that they leave no zombies; never wait for a running one.
    std::erase_if(children_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// --- Module ---------------------------------------------------------------

void ug_system_command::ListInterface(InterfaceList& list) {
    list.emplace_back(nullptr, "Trigger in", DR_IN, PT_AUDIO, "0", "", PF_VOICE_INPUT,
                      "Whenever this input exceeds 3.33 Volts, the DOS command is executed.");
    list.emplace_back(&command, "Command", DR_IN, PT_TEXT, "", "", 0, "The DOS command to execute.");
}

void ug_system_command::Open() {
    launcher_.Start(LibraryFolder());
    failures_reported_ = 0;
    SetLogicPins({0}, {});
    ug_logic_base::Open();
}

void ug_system_command::Close() {
    launcher_.Stop();
    ug_logic_base::Close();
}

void ug_system_command::OnLevelsChanged(std::uint32_t, int) {
    // The command fires only on a rising edge: pin 0 is high now and was low before.
    if (!level(0) || previous_level(0)) return;
    // Failures counted since the last trigger produce one report, not one per failure.
    if (launcher_.failed() != failures_reported_) {
        failures_reported_ = launcher_.failed();
        ReportError("a command could not be started");
    }
    if (!launcher_.Post(command)) ReportError("command not run: too long, or too many waiting");
}

}  // namespace tf
