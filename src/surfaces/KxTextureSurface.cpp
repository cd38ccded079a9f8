// KxTextureSurface: the display message every texture surface kind sends its channels.
#include "surfaces/KxTextureSurface.h"

#include "host/Reference.h"

void KxTextureSurface::NotifyDisplayChange() {
  if (m_notifying) return;
  m_notifying = true;
  NotifyDependents(InfiniteTimeInterval, 1, HostChangeMessage);
  m_notifying = false;
}
