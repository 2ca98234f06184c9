// libFuzzer entry: any input becomes a received stream cut in pieces; the reassembly property
// must hold for it.

#include "reassemblyproperty.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString problem = checkReassembly(data, size);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "reassembly: %s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}
