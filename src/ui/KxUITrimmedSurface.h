// KxUITrimmedSurface: the facade class of the trimmed-surface kind itself. No factory makes one (a
// trimmed surface shows a copy of its base surface's facade); it exists for its own Copy and answers the
// trimmed-surface icon code. Its members come with the rest of the surface facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUISurface.h"

class KX_API KxUITrimmedSurface : public KxUISurface {
  KX_RUNTIME_TYPE(KxUITrimmedSurface, KxUISurface, Kx::KxUITrimmedSurfaceType)

 public:
  explicit KxUITrimmedSurface(KxSurface* surface);
  ~KxUITrimmedSurface() override;

  // A new facade of the same surface and display surface; the caller owns it.
  KxUITrimmedSurface* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 protected:
  int KindIconIndex() override { return kKxTrimmedSurfaceIcon; }
};
