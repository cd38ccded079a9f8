// The built-in colour manager: a fixed user-interface palette (light theme).
#include "host/ColorManager.h"

namespace {

// 0x00BBGGRR. Entry 5 is the window background that lists and trees draw on.
constexpr uint32_t kPalette[] = {
    0x00F0F0F0,  // 0 dialog background
    0x00000000,  // 1 text
    0x00D77800,  // 2 highlight
    0x00FFFFFF,  // 3 highlighted text
    0x00A0A0A0,  // 4 shadow
    0x00FFFFFF,  // 5 window background
    0x00000000,  // 6 window text
    0x006D6D6D,  // 7 disabled text
    0x00E3E3E3,  // 8 light edge
    0x00696969,  // 9 dark edge
};

class BuiltInColorManager final : public IColorManager {
 public:
  uint32_t PaletteColor(int index) override {
    if (index < 0 || index >= static_cast<int>(sizeof kPalette / sizeof kPalette[0])) return 0;
    return kPalette[index];
  }
};

}  // namespace

IColorManager* GetColorManager() {
  static BuiltInColorManager manager;
  return &manager;
}
