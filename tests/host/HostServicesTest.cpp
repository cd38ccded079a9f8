// The small process services: the kernel loader's registry, the colour palette and the locale hook.
#include <gtest/gtest.h>

#include "host/ColorManager.h"
#include "host/HostUtil.h"
#include "host/KernelLoader.h"

namespace {

// Checks that a registered pointer is known until it is unregistered, that null never counts as
// registered, and that the colour manager is one shared object answering 0 for the indices tried
// outside its palette.
TEST(KernelLoader, RegistrationIsRecordedOnceAndForgotten) {
  int a = 0, b = 0;
  KernelLoader::Register(&a);
  KernelLoader::Register(&a);
  KernelLoader::Register(nullptr);
  EXPECT_TRUE(KernelLoader::IsRegistered(&a));
  EXPECT_FALSE(KernelLoader::IsRegistered(&b));
  EXPECT_FALSE(KernelLoader::IsRegistered(nullptr));
  // A single Unregister is enough although &a was registered twice, so registrations are not
  // counted.
  KernelLoader::Unregister(&a);
  EXPECT_FALSE(KernelLoader::IsRegistered(&a));
  KernelLoader::Unregister(&b);  // unknown: ignored
}

TEST(ColorManager, PaletteAnswersBlackOutsideItsEntries) {
  IColorManager* colors = GetColorManager();
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors, GetColorManager());
  EXPECT_EQ(colors->PaletteColor(5) & 0xFF000000u, 0u);
  EXPECT_EQ(colors->PaletteColor(-1), 0u);
  EXPECT_EQ(colors->PaletteColor(1000), 0u);
  OvrexSDK::Util::UseLanguagePackLocale();
}

}  // namespace
