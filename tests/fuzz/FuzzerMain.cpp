// The libFuzzer wrapper of one target: KX_FUZZ_ENTRY names its entry function (FuzzEntries.h).
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return KX_FUZZ_ENTRY(data, size); }
