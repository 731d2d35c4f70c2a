// tessaform play, in a build made without JACK: says so.

#include <cstdio>

namespace tf {

int run_play(int, char**) {
    std::fprintf(stderr,
                 "tessaform play: this build of tessaform has no JACK support; install JACK's development\n"
                 "files (Debian: libjack-jackd2-dev) and build it again to play plug-ins live\n");
    return 1;
}

}  // namespace tf
