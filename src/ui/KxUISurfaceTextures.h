// KxUISurfaceTextures: the facade of a surface's texture channels (facade code 420 of any surface),
// kept by the surface in a field of its own. This file holds its identity and construction; the
// properties it shows are added with the rest of the facades.
#pragma once

#include "core/KxClassIds.h"
#include "core/KxExport.h"
#include "ui/KxUIObject.h"

class KxSurface;

class KX_API KxUISurfaceTextures : public KxUIObject {
  KX_RUNTIME_TYPE(KxUISurfaceTextures, KxUIObject, Kx::KxUISurfaceTexturesType)

 public:
  // A facade of the surface's channels (the surface is not owned).
  explicit KxUISurfaceTextures(KxSurface* surface);
  ~KxUISurfaceTextures() override;

  KxSurface* Surface() const { return m_surface; }

  // A facade of the same surface's channels; the caller owns it.
  KxUISurfaceTextures* Copy() const override;

  static HostClassId ClassID() { return KxClassIdOf(kTypeCode); }
  static uint32_t SuperClassID() { return kKxSuperClassId; }

 private:
  KxSurface* m_surface;
};
