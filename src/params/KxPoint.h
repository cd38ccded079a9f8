// KxPoint: the abstract point, a named model object whose geometry is one position. The position is
// built lazily for a time by the kind's ComputePoint and cached over the object's validity interval,
// as curves and surfaces cache their kernel geometry; a failed build (null) is cached like a good one,
// over the validity its parents narrowed, and narrows the caller's interval the same way.
// The two intersection kinds also offer an error point: a fallback position a client may draw where
// the point cannot be built.
//
// Fit-point curves and surfaces keep points by id in point grids and list themselves in each point's
// owner set; a point used more than once (by several owners, or twice by one) is fused (flag bit 7).
// A dependent point whose parent goes becomes a free point at its last position (MakeNonDependent);
// one that cannot be built then is kept as it is.
//
// This header also holds the offset modes shared by the parameter and offset points.
//
// Chunks: the named object's, then 1050 {int32 fused} (older files: an empty 1000, after which the
// fused flag is worked out from the owners). Undo snapshot: the named object's state, int32 fused.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "geom/TqGePoint3d.h"

class KxObjectId2dArray;
class KxObjectIdSet;
class KxReal;

constexpr unsigned short kKxPointFusedChunk = 1050;
constexpr unsigned short kKxPointOlderChunk = 1000;

// How the parameter and offset points push themselves off their input; any other value adds nothing.
enum KxParameterPointType : int32_t {
  KxOffsetXYZ = 1,
  KxOffsetNormal = 2,
  KxOffsetTangent = 3,
};

// What a point asks of the objects whose point grids hold it: fit-point curves (an n x 1 grid), fit-point
// surfaces and surface fit-point curves implement it beside their model-object base.
class KX_API KxPointGridOwner {
 public:
  virtual const KxObjectId2dArray& GetPointArray() const = 0;

 protected:
  ~KxPointGridOwner() = default;
};

class KX_API KxPoint : public KxNamedObject {
  KX_RUNTIME_TYPE(KxPoint, KxNamedObject, Kx::KxPointType)

 public:
  // Loading form: nothing cached, not fused, no registration.
  KxPoint();
  // Registers with model under type; nothing cached, not fused.
  KxPoint(KxModel* model, Kx::Types type);
  // The named-object copy; nothing cached; never fused.
  KxPoint(const KxPoint& other);
  KxPoint& operator=(const KxPoint&) = delete;
  ~KxPoint() override;

  // With includeBase, the named-object part and the fused flag from other; the caches are dropped.
  void AssignFrom(const KxPoint& other, BOOL includeBase);

  // --- The point protocol, in slot order. ---

  // Places the point at t (world space). Default Failure: only free points can be placed.
  virtual Kx::Status SetPoint(int t, TqGePoint3d p);
  // Gives the point its animation controllers. Default: nothing, Success.
  virtual Kx::Status CreateControllers();
  // The point at t as a new position (owned by the caller), or null when it cannot be built; valid is
  // narrowed by every parent asked, on failure too. GetPoint keeps the result and the object's validity.
  virtual TqGePoint3d* ComputePoint(int t, Interval& valid) = 0;
  // A fallback position at t (owned by the caller), or null: default null (only the intersection
  // kinds have one); valid narrowed.
  virtual TqGePoint3d* ComputeErrorPoint(int t, Interval& valid);

  // The point at t, or null, owned by this point until its next rebuild; valid is narrowed by the
  // point's validity, a null result's included.
  TqGePoint3d* GetPoint(int t, Interval& valid);
  // The fallback position at t, or null, owned by this point. Asking for it never changes what
  // GetPoint answers; a time outside the validity interval drops the cached point as well.
  TqGePoint3d* GetErrorPoint(int t);

  // Records undo, sets or clears the fused flag, geometry invalidation.
  void SetFused(int fused);
  int IsFused() const { return BitFlags().GetBit(KxBitFlags::kFused); }

  // The point's place in the grid of owner i: a fit-point curve (exactly type 302) gives (index, -1), a
  // fit-point surface (exactly 404) (row, column), a grid that does not hold the point (-1, -1).
  // Failure, row and col -1, for a missing owner or an owner of another kind.
  Kx::Status GetPosition(int i, int& row, int& col);
  // Adds, owner by owner, the ids of the grid row through the point. Failure, stopping there, at a
  // missing owner, an owner of another kind or one whose grid does not hold the point; Success with no
  // owners.
  Kx::Status GetPointRow(KxObjectIdSet& out);
  // The same for columns; fit-point curves are skipped.
  Kx::Status GetPointColumn(KxObjectIdSet& out);

  // Replaces this point by a free point at its position at t (name, auto-created state, owners,
  // references and persistent id go over) and answers the free point's id. Null, the point kept, when
  // it is about to be deleted or cannot be built at t.
  ReferenceTarget* MakeNonDependent(int t) override;

  // --- KxObject protocol. ---

  // Shown unless auto-created.
  BOOL ShowInAnimGraph() override;
  // A parent goes: the point becomes free (unless it is going itself).
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // The named object's removal, then the fused flag worked out again; geometry invalidation.
  void RemoveOwner(ReferenceTarget* owner) override;
  void UpdateGeometryCache(int t) override;
  // 1 without owners.
  int IsTopLevel() override;
  uint32_t SuperClassID() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // The named object's chunks, then the fused chunk (1050) or the older 1000 (which queues the
  // post-load conversion); any other chunk there is left to the kind. A short chunk: IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Whether input would close a loop of references through this point (input is this point or refers
  // to it at any depth). Input setters refuse such inputs.
  bool WouldMakeCycle(ReferenceTarget* input);
  // Drops both cached positions; the next GetPoint builds again at any time.
  void ClearCaches();
  // Queues (once) the point's after-load callback, which runs AfterLoad once the file's objects exist
  // and their pointers are fixed. False without memory.
  bool QueueAfterLoad(ILoad* iload);
  // Run once after a load that queued it: the base converts the older layout (owners that did not
  // come back are dropped, the fused flag is worked out). Kinds add their own conversions.
  virtual void AfterLoad();
  // A parameter of this point made with its model: named by string stringId (fallback when the table
  // lacks it), auto-created, with default bounds. Null without memory.
  KxReal* NewParameter(int stringId, const wchar_t* fallback, double value, int worldUnits);

 private:
  class PostLoad;

  // The model's answer: shared by several owners, used twice by its owner, or owned once without being
  // auto-created. 0 outside a model.
  int IsShared();
  void DetachPostLoad();

  std::unique_ptr<TqGePoint3d> m_point;
  std::unique_ptr<TqGePoint3d> m_errorPoint;
  // Set while ComputePoint runs: a point reached again through its own parents (a loop in a damaged
  // file) answers null instead of recursing without end.
  bool m_computing = false;
  PostLoad* m_postLoad = nullptr;
  // The file held the older base chunk.
  bool m_olderLayout = false;
};
