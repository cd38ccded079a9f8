// KxNonDependentTextureSurface (type 14): the texture surface the user edits. It owns a kernel texture
// surface (its defining map, nU x nV two-dimensional control points in texture space) and lets each
// control point be animated by a host Point3 controller: point k = i + nU * j has its point controller
// at reference 2k and a weight controller slot at 2k + 1 (only older files bring weight controllers,
// and their post-load step deletes them). A point becomes animated the first time it is set at a time
// other than 0 in animate mode; every grid edit bakes the animation in at its time first.
//
// The map handed out is a copy of the defining one with the animated points written in at that time,
// cached over the points' validity. Every change reaches the channels as a display change.
//
// Chunks: the named object's, then 1101 {the kernel texture surface's record}; older files hold 1100
// {an older kernel layout of it} or 1000 {a kernel CV surface's record, made a map; a sub-chunk}, and
// queue a post-load step (run order 5) that drops the controllers those versions may not keep. The undo
// snapshot is the named object's and the kernel record.
#pragma once

#include <memory>
#include <vector>

#include "core/KxExport.h"
#include "geom/TqGePoint2d.h"
#include "kernel/ZqControlVertex.h"
#include "surfaces/KxTextureSurface.h"

class Control;
class KxSurface;
class ZqTextureSurface;

constexpr unsigned short kKxTextureSurfaceChunk = 1101;
constexpr unsigned short kKxTextureSurfaceOlderChunk = 1100;
constexpr unsigned short kKxTextureSurfaceCVChunk = 1000;

class KX_API KxNonDependentTextureSurface : public KxTextureSurface {
  KX_RUNTIME_TYPE(KxNonDependentTextureSurface, KxTextureSurface, Kx::KxNonDependentTextureSurfaceType)

 public:
  class PostLoad;

  // Loading form: no defining map yet; no registration.
  KxNonDependentTextureSurface();
  // Registers with model under 14; the map is the default texture surface of channel (the identity)
  // made a texture surface; surface is asked for its shape at time 0 for it.
  KxNonDependentTextureSurface(KxModel* model, KxSurface* surface, int channel);
  // The map is a copy of textureSurface (made a texture surface when it is another kind); the channel
  // number plays no part.
  KxNonDependentTextureSurface(KxModel* model, const ZqSurface* textureSurface, int channel);
  // The map made by the kernel from surface. A surface that gives no map gives the identity.
  KxNonDependentTextureSurface(KxModel* model, const ZqSurface* surface);
  // The named-object copy and a copy of the map; the point controllers taken over raw (none while the
  // source model makes a shallow copy); nothing cached.
  KxNonDependentTextureSurface(const KxNonDependentTextureSurface& other);
  KxNonDependentTextureSurface& operator=(const KxNonDependentTextureSurface& other);
  ~KxNonDependentTextureSurface() override;

  KxRuntimeTypeable* Copy() const override;

  // --- Queries. Indices outside the grid answer 0 (a point (0, 0)). ---

  int UCVCount() const;
  int VCVCount() const;
  // nU - 2, nV - 2 (negative below 2).
  int ControlPointsOverUMinimum() const { return UCVCount() - 2; }
  int ControlPointsOverVMinimum() const { return VCVCount() - 2; }
  // The count over the kernel's fewest per direction; 0 when below.
  int CVsOverUMinimum() const;
  int CVsOverVMinimum() const;
  // Point (i, j) at t: its controller's value, else the stored one (cached over its validity).
  TqGePoint2d GetControlPoint(int t, int i, int j);
  // The point as a control vertex (x, y, 0, weight 1).
  ZqControlVertex GetCV(int t, int i, int j);
  int IsControlPointAnimated(int i, int j) const;
  // The defining map as stored (animation not applied); null before a load.
  const ZqTextureSurface* DefiningSurface() const { return m_defining.get(); }

  // The map at t, with every animated point written in (target plays no part); cached over the points'
  // validity, owned by this object. Null without a defining map.
  ZqSurface* GetTextureSurface(int t, const ZqSurface* target, Interval& valid) override;
  ZqSurface* ComputeTextureSurface(int t, const ZqSurface* target, Interval& valid) override;
  using KxNamedObject::ValidityInterval;
  // Infinite narrowed by every animated point's validity at t.
  Interval ValidityInterval(int t) override;

  // --- Edits: each records an undo snapshot first and ends with a geometry invalidation. The grid
  // edits bake the animation in at t first. Failure, nothing changed, for indices outside the grid. ---

  // Moves point (i, j) to p at t; a first set at t != 0 in animate mode makes its controller, keyed at 0
  // with the old position.
  Kx::Status SetControlPoint(int t, int i, int j, TqGePoint2d p);
  Kx::Status SetCV(int t, int i, int j, const ZqControlVertex& cv);
  // The controller's value at t becomes the stored point, and the controller goes. Success without one.
  Kx::Status RemoveControlPointAnimation(int t, int i, int j);
  // The same, the stored vertex set whole (x, y, z, weight 1).
  Kx::Status RemoveCVAnimation(int t, int i, int j);
  // Every point's value at t stored, every controller deleted.
  Kx::Status RemoveAnimation(int t) override;
  // The map refitted with nU x nV points. Failure when the kernel refuses (the animation is gone then).
  Kx::Status Rebuild(int t, int nU, int nV);
  // The map made anew from the default texture surface of channel of surface at t; nothing more
  // without a shape there.
  void ResetToCLP(int t, int channel, KxSurface* surface);
  // One more row (column) at u (v) of the map's parameters, or row (column) index removed. Failure
  // when the kernel refuses.
  Kx::Status InsertUControlPoints(int t, double u);
  Kx::Status InsertVControlPoints(int t, double v);
  Kx::Status RemoveUControlPoints(int t, int index);
  Kx::Status RemoveVControlPoints(int t, int index);
  // The map made anew by the kernel from surface. Failure, nothing changed, when it makes none.
  Kx::Status SetTextureSurface(const ZqSurface* surface);
  // Knot edits of CV surfaces have no meaning for a map: Failure, nothing changed.
  Kx::Status InsertUCV(int t, double u);
  Kx::Status InsertVCV(int t, double v);
  Kx::Status RefineUCV(int t, double u);
  Kx::Status RefineVCV(int t, double v);
  Kx::Status RemoveUCV(int t, int index);
  Kx::Status RemoveVCV(int t, int index);

  // The map at t with no target.
  void EvaluateControllers(int t) override;
  // Deletes the cached map, tells the dependents of a display change, and becomes invalid.
  void Invalidate(int stopIfInvalid) override;
  void InvalidateDisplay() override;
  void DisplayChanged() override;
  // The user-defined texture surface facade (cached), whatever the code.
  KxUIObject* UIObject(int which) override;

  // --- References: 2 per point, all controllers. ---

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Grows the table for a slot beyond it; anything but a Point3 controller in a point slot (a damaged
  // file) leaves it empty.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  BOOL IsControllerRef(int) override { return TRUE; }
  // "Point" for even slots, "Weight" for odd ones.
  WStr ControllerSubAnimName(int i) override;
  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;
  IOResult Save(ISave* isave) override;
  // The named-object chunks, then one of 1101, 1100 or 1000; a damaged record fails the load.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  friend class PostLoad;

  // Flat index of point (i, j); -1 outside the grid.
  int PointIndex(int i, int j) const;
  Control* PointController(int k) const;
  // Every controller reference deleted; the tables sized for the map, empty.
  void ResetTables();
  // The tables sized for the map, entries kept where they are, new ones empty, every cache emptied.
  void ResizeTables();
  void EmptyPointCaches();
  // The post-load step of an older chunk: drops point controllers (1000) and weight controllers.
  void DropOlderControllers(int version);

  std::unique_ptr<ZqSurface> m_cache;
  std::unique_ptr<ZqTextureSurface> m_defining;
  std::vector<Control*> m_controllers;
  std::vector<Interval> m_pointValid;
  std::vector<TqGePoint2d> m_points;
  PostLoad* m_postLoad = nullptr;
};
