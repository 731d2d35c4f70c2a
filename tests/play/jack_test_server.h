#pragma once
// A JACK server of a test's own: jackd with the dummy driver under a server
// name no other test uses, so that tests in parallel never meet.

#include <jack/jack.h>

#include <memory>
#include <string>

#include "tests/play/spawned_process.h"

namespace tf::test {

class JackTestServer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kPeriod = 256;

    // jackd's path, or "" when JACK's server is not installed.
    static std::string program();
    // Starts the server and waits until a client can join it. Throws when it
    // does not come up.
    explicit JackTestServer(const std::string& log_folder);
    // Stops the server.
    ~JackTestServer();
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    const std::string& name() const { return name_; }
    // "JACK_DEFAULT_SERVER=<name>", for the programs the test starts.
    std::string environment() const { return "JACK_DEFAULT_SERVER=" + name_; }
    // A client on this server, without starting one; nullptr when it fails.
    jack_client_t* open_client(const std::string& client_name) const;
    bool running() { return process_->running(); }
    std::string log() const { return process_->output(); }

private:
    std::string name_;
    std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace tf::test
