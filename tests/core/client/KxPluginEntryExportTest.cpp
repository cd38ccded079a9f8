// The plug-in entry points as the host finds them: by their C names among what the shared libkx
// exports. This suite links the shared library, as a client does (the core suite links the libraries
// with nothing hidden, where no name is looked up dynamically).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "core/KxPluginEntry.h"

namespace {

TEST(KxPluginEntry, EntryPointsAreExportedUnderTheirCNames) {
  using VersionFn = uint32_t (*)();
  using CountFn = int (*)();
  void* version = dlsym(RTLD_DEFAULT, "LibVersion");
  void* count = dlsym(RTLD_DEFAULT, "LibNumberClasses");
  ASSERT_NE(version, nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "LibDescription"), nullptr);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "LibClassDesc"), nullptr);
  EXPECT_EQ(reinterpret_cast<VersionFn>(version)(), 0x3A982800u);
  EXPECT_EQ(reinterpret_cast<CountFn>(count)(), 0);
  // Linked, so that the library is loaded whatever the linker's --as-needed.
  EXPECT_EQ(LibNumberClasses(), 0);
}

}  // namespace
