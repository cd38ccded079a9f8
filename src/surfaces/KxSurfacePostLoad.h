// KxSurfacePostLoad: the post-load callback an older surface chunk (1002 to 1008) queues. Once every
// object of the file is loaded and its references are restored, it moves the kind's references up to
// their current slots and turns the surface's legacy texture record into a channel set (run order 5),
// then deletes itself. A surface destroyed before it ran makes it forget the surface.
#pragma once

#include "host/Streams.h"

class KxSurface;

class KxSurfacePostLoad : public PostLoadCallback {
 public:
  KxSurfacePostLoad(KxSurface* surface, int version) : m_surface(surface), m_version(version) {}
  ~KxSurfacePostLoad() override;
  void RunAfterLoad(ILoad* iload) override;
  int RunOrder() override { return 5; }
  void Forget() { m_surface = nullptr; }

 private:
  KxSurface* m_surface;
  int m_version;
};
