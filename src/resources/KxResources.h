// KxFindResource: the library's compiled-in resources by type and id, handed to the host's loaders in
// place of a module handle. Bitmaps and icons may share an id; the type tells them apart.
#pragma once

#include "core/KxExport.h"
#include "host/Bitmap.h"

// The stored resource of type and id (a HostBitmapResource for bitmaps, the wide text for strings);
// null when the library has none of that type and id.
KX_API const void* KxFindResource(HostResourceType type, int id);
