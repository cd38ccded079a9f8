// The plug-in entry points.
#include "core/KxPluginEntry.h"

#include "core/KxGetString.h"

namespace {
constexpr int kDescriptionString = 30;
}  // namespace

extern "C" {

const wchar_t* LibDescription() { return GetString(kDescriptionString); }

uint32_t LibVersion() { return kKxLibVersion; }

int LibNumberClasses() { return 0; }

// With a class count of 0 no index is valid, so the argument is left unnamed and is not read.
ClassDesc* LibClassDesc(int) { return nullptr; }

}  // extern "C"
