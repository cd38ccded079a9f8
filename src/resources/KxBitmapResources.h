// The library's compiled-in list bitmaps by id: the default strip (104 image, 105 mask, nineteen
// 16 x 15 tiles side by side) and the control-vertex pair (191 image, 190 mask). Loaded through
// KxFindResource (resources/KxResources.h) and the host's bitmap loader.
#pragma once

#include "core/KxExport.h"
#include "host/Bitmap.h"

// The stored bitmap id; null when the library has none.
KX_API const HostBitmapResource* KxFindBitmapResource(int id);
