// KxUIMultiTrimmedSurface: the facade through which a client edits a multi-trimmed surface's list of
// trim-curve generators. Made by the surface on its first request for the list kind and owned by it.
// This file holds its identity and construction; the list operations it forwards come with the rest
// of the lofted-surface facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxMultiTrimmedSurface;

class KX_API KxUIMultiTrimmedSurface : public KxUIObject {
  KX_RUNTIME_TYPE(KxUIMultiTrimmedSurface, KxUIObject, Kx::KxUIMultiTrimmedSurfaceType)

 public:
  // A facade of surface (not owned).
  explicit KxUIMultiTrimmedSurface(KxMultiTrimmedSurface* surface);
  ~KxUIMultiTrimmedSurface() override;

  KxMultiTrimmedSurface* Surface() const { return m_surface; }
  // A facade of the same surface's list; the caller owns it.
  KxUIMultiTrimmedSurface* Copy() const override;
  // The trimmed-surface code.
  int IconIndex() override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 private:
  KxMultiTrimmedSurface* m_surface;
};
