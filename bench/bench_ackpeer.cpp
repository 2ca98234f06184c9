// A peer for the benchmarks that run the window as a separate program: answers every request on
// a pseudo-terminal with a bare status-0 frame and keeps nothing, so that a download may be
// larger than the virtual target's memory. Prints the terminal's path, then serves until its
// standard input ends or it is terminated.
#include "bench/ackpeer.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    AckPeer peer;
    if (peer.slavePath().isEmpty()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(peer.slavePath()));
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
