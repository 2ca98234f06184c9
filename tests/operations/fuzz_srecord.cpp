// libFuzzer entry: any input is read as the text of an S-record file; the reading
// properties must hold for it.

#include "recordproperty.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString problem = checkSRecordProperty(data, size);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "srecord: %s\n", qPrintable(problem));
        std::abort();
    }
    return 0;
}
