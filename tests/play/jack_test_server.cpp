#ifdef TF_TEST_JACK_PLAY

#include "tests/play/jack_test_server.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace tf::test {

namespace {
std::atomic<int> g_jack_test_servers{0};

void quiet_jack_test_message(const char*) {}
}  // namespace

std::string JackTestServer::program() { return program_on_path("jackd"); }

JackTestServer::JackTestServer(const std::string& log_folder) {
    name_ = "tftest" + std::to_string(getpid()) + "_" + std::to_string(g_jack_test_servers++);
    // Not realtime: a test machine need not grant realtime priority, and the
    // dummy driver keeps time by the clock alone. Synchronous (-S), with a
    // long client time-out: on a loaded machine a late cycle waits for every
    // client instead of being skipped by some of them, so that what the
    // test records is what the tool played, sample for sample.
    process_ = std::make_unique<SpawnedProcess>(
        std::vector<std::string>{program(), "--no-realtime", "-S", "-t", "10000", "-n", name_, "-d", "dummy", "-r",
                                 std::to_string(kSampleRate), "-p", std::to_string(kPeriod)},
        std::vector<std::string>{"JACK_NO_AUDIO_RESERVATION=1"}, log_folder + "/" + name_ + ".log");
    // libjack reports each failed attempt while the server starts.
    jack_set_error_function(quiet_jack_test_message);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && process_->running()) {
        if (jack_client_t* probe = open_client("probe")) {
            jack_client_close(probe);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("the JACK server " + name_ + " did not start:\n" + process_->output());
}

JackTestServer::~JackTestServer() {
    process_->signal(SIGTERM);
    if (!process_->wait_for_exit(std::chrono::seconds(10))) process_->signal(SIGKILL);
}

jack_client_t* JackTestServer::open_client(const std::string& client_name) const {
    jack_status_t status{};
    return jack_client_open(client_name.c_str(),
                            static_cast<jack_options_t>(JackNoStartServer | JackServerName | JackUseExactName), &status,
                            name_.c_str());
}

}  // namespace tf::test

#endif
