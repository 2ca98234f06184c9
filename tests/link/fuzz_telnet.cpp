// libFuzzer entry: any input is a received Telnet stream and data to send; the codec's property
// must hold for it.

#include "telnetproperty.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString problem = checkTelnetStream(data, size);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "telnet: %s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}
