// KxTextureSurface (type 18, abstract): a model object through which a texture channel maps its
// texture coordinates instead of the plain parameter square. Asked at a time and for a target kernel
// surface, it gives a kernel texture surface (a map of the normalised parameter square) that the channel
// puts on the target; it keeps what it gives. Its changes reach the surfaces that use it as display
// changes through the channel and the channel set. The kinds: KxProjectedTextureSurface (derived from
// another surface) and KxNonDependentTextureSurface (edited by the user).
#pragma once

#include "core/KxExport.h"
#include "core/KxNamedObject.h"

class ZqSurface;

class KX_API KxTextureSurface : public KxNamedObject {
  KX_RUNTIME_TYPE(KxTextureSurface, KxNamedObject, Kx::KxTextureSurfaceType)

 public:
  // Loading form; no registration.
  KxTextureSurface() = default;
  // Registers with model under type.
  KxTextureSurface(KxModel* model, Kx::Types type) : KxNamedObject(model, type) {}
  KxTextureSurface(const KxTextureSurface& other) = default;

  // The kernel texture surface for target at t, owned by this object (null when none can be made);
  // valid is narrowed by how long it holds.
  virtual ZqSurface* GetTextureSurface(int t, const ZqSurface* target, Interval& valid) = 0;
  // A new kernel texture surface for target at t (the object takes it); called by GetTextureSurface.
  virtual ZqSurface* ComputeTextureSurface(int t, const ZqSurface* target, Interval& valid) = 0;

 protected:
  // Sends the host's change message with the display part to the dependents (the channels); a change
  // that comes back round while it travels (a surface that maps its own texture) is not sent again.
  void NotifyDisplayChange();

 private:
  bool m_notifying = false;
};
