// KxProjectedTextureSurface (type 17): a texture surface that projects the texture of another surface
// of the model, its source (reference 0, the only one), onto the surface that uses it: every request
// builds anew the kernel's map from the target's parameters to the source's nearest point's. A change of
// the source reaches it as a geometry change, which it passes on as a display change. When the source is
// deleted it turns into a user-defined texture surface (KxNonDependentTextureSurface) of the map it
// gave last, with its name, in its channel. It has no facade.
//
// Chunks: the named object's, then an empty 1000. The undo snapshot is the named object's.
#pragma once

#include <memory>

#include "core/KxExport.h"
#include "surfaces/KxTextureSurface.h"

class KxSurface;

constexpr unsigned short kKxProjectedTextureSurfaceChunk = 1000;

class KX_API KxProjectedTextureSurface : public KxTextureSurface {
  KX_RUNTIME_TYPE(KxProjectedTextureSurface, KxTextureSurface, Kx::KxProjectedTextureSurfaceType)

 public:
  // Loading form: no source, no cache; no registration.
  KxProjectedTextureSurface();
  // Registers with model under 17; source becomes reference 0.
  KxProjectedTextureSurface(KxModel* model, KxSurface* source);
  // The named-object copy; the same source (unlinked: whoever registers the copy links it); no cache.
  KxProjectedTextureSurface(const KxProjectedTextureSurface& other);
  KxProjectedTextureSurface& operator=(const KxProjectedTextureSurface& other);
  ~KxProjectedTextureSurface() override;

  KxRuntimeTypeable* Copy() const override;

  KxSurface* InputSurface() const { return m_source; }
  // Deletes the cached texture surface.
  void InvalidateCache();

  // A new map for target at t (the previous one is deleted first); the object's validity becomes the
  // interval valid was narrowed to. Null without a source, target or source shape at t.
  ZqSurface* GetTextureSurface(int t, const ZqSurface* target, Interval& valid) override;
  // The kernel's projection map of target onto the source at t (the source brought up to date with its
  // textures first); valid narrowed by the source. Null without a source, a source shape or a target,
  // and for a request made while the map is being built (a source that uses this map itself).
  ZqSurface* ComputeTextureSurface(int t, const ZqSurface* target, Interval& valid) override;
  // Infinite narrowed by the source's validity at t.
  using KxNamedObject::ValidityInterval;
  Interval ValidityInterval(int t) override;

  // Turns this object into a user-defined texture surface of its map for target at t, in its place and
  // with its name: the new one's id. Null when about to be deleted; without a map at t this object is
  // deleted instead (null).
  ReferenceTarget* MakeNonDependent(int t, const ZqSurface* target);
  using KxNamedObject::MakeNonDependent;
  // The source is being deleted: unless this object is too, the first surface using it gives the target
  // of MakeNonDependent(t, target). Nothing without a user.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;

  // Deletes the cache, tells the dependents of a display change, and becomes invalid.
  void Invalidate(int stopIfInvalid) override;
  void InvalidateDisplay() override;
  void DisplayChanged() override;
  void SurfaceDisplayChanged() override;
  // Null for every code: this kind has no facade.
  KxUIObject* UIObject(int which) override;

  int ReferenceSlotCount() override { return 1; }
  // The source, whatever i is.
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The named-object chunks, then any one chunk (not read).
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  std::unique_ptr<ZqSurface> m_cache;
  KxSurface* m_source = nullptr;
  bool m_computing = false;
};
