// KxFindResource: dispatches a lookup to the table of the resource's type.
#include "resources/KxResources.h"

#include "resources/KxBitmapResources.h"
#include "resources/KxStringTable.h"

const void* KxFindResource(HostResourceType type, int id) {
  switch (type) {
    case HostResourceType::kBitmap:
      return KxFindBitmapResource(id);
    case HostResourceType::kString:
      return KxFindStringResource(id);
    default:
      return nullptr;
  }
}
