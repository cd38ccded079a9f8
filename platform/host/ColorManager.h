// The host's colour manager: the user-interface palette, as 0x00BBGGRR values.
#pragma once

#include <cstdint>

#include "host/HostExport.h"

class KX_HOST_API IColorManager {
 public:
  virtual ~IColorManager() = default;
  // Colour of palette entry index as 0x00BBGGRR; 0 (black) for an index the palette lacks.
  virtual uint32_t PaletteColor(int index) = 0;
};

// The process's colour manager; never null.
KX_HOST_API IColorManager* GetColorManager();
