// KxCV: the abstract control vertex, the editable point of CV curves and CV surfaces. Vertices derive
// from the non-referenced branch: their owners keep the vertices' ids in id grids and list themselves
// in each vertex's owner set, so a vertex that changes invalidates its owners directly rather than
// through host references. A vertex used by several owners (or at several places) is fused.
//
// The base holds what every kind shares: the cached kernel vertex of the last GetCV, the fused flag
// (flag bit 7), the name derived from the first owner and the vertex's place in its grid, the grid
// queries, and the base chunks with their post-load conversion. It also carries the position, weight
// and controller protocol the free and light kinds share: both keep a Point3 controller in slot 0 and
// a float weight controller in slot 1, made together and dropped together.
//
// Owners are found by kind: CV curves (kind KxCVCurveType, an n x 1 grid), CV surfaces (kind 421) and
// surface-space curves (kind Kx2dSurfaceCurveType, naming only); each hands out its grid through the
// KxCVGridOwner interface below.
//
// Chunks: KxNonReferencedObject's, then 1050 {int32 fused} (older files: an empty 1000, after which
// the fused flag is worked out from the owners). Undo snapshot: the base's state and int32 fused.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KxExport.h"
#include "core/KxNonReferencedObject.h"
#include "host/WStr.h"
#include "kernel/ZqControlVertex.h"

class Control;
class KxCV;
class KxMasterControl;
class KxObjectId2dArray;
class KxObjectIdSet;

constexpr unsigned short kKxCVFusedChunk = 1050;
constexpr unsigned short kKxCVOlderChunk = 1000;

// Weights of control vertices never go below this, when set and when evaluated.
constexpr double kKxMinCVWeight = 0.001;

// What a vertex asks of the objects whose grids hold it: CV curves, CV surfaces and surface-space
// curves implement it beside their model-object base.
class KX_API KxCVGridOwner {
 public:
  // The grid of vertex ids; a curve's is n x 1.
  virtual const KxObjectId2dArray& GetCVArray() const = 0;
  // The id of the owner's own transform (null when it has none).
  virtual ReferenceTarget* GetTransformId() const = 0;
  // Whether every position holding cv can be taken out as a vertex removal takes one out, and the
  // taking out itself (undo recorded; cv is not released: it is on its way out of the model). An
  // owner that would be left with too few vertices, or whose grid cannot lose single entries,
  // refuses: 0, and Failure with nothing changed. The default refuses.
  virtual int CanDropCV(ReferenceTarget* cv);
  virtual Kx::Status DropCV(ReferenceTarget* cv);
  // Told by vertex cv just before it invalidates this owner because it may have changed, so that an
  // owner keeping its last build can re-read that vertex alone. The default ignores it.
  virtual void NoteVertexChanged(KxCV* cv);

 protected:
  ~KxCVGridOwner() = default;
};

class KX_API KxCV : public KxNonReferencedObject {
  KX_RUNTIME_TYPE(KxCV, KxNonReferencedObject, Kx::KxCVType)

 public:
  // Loading form: not fused, no cached vertex, no registration.
  KxCV();
  // Registers with model under type; the model puts vertices of kinds 111 to 113 into its master CV
  // control.
  KxCV(KxModel* model, Kx::Types type);
  // The KxObject copy and the fused flag; no cached vertex.
  KxCV(const KxCV& other);
  ~KxCV() override;

  // --- The vertex protocol, in slot order. ---

  // 3 (the surface-space kind answers 2).
  virtual int Dimension();
  virtual Control* PointController() const = 0;
  virtual Control* WeightController() const = 0;
  // Sets position and weight at t.
  virtual Kx::Status SetCV(int t, ZqControlVertex cv) = 0;
  // Default: nothing done, Success.
  virtual Kx::Status CreateControllers();
  // A new kernel vertex (world space) at t, owned by the caller; valid narrowed. Null without memory.
  virtual ZqControlVertex* EvaluateCV(int t, Interval& valid) = 0;

  // The vertex at t, owned by this vertex: valid until the next GetCV, Invalidate or destruction.
  ZqControlVertex* GetCV(int t, Interval& valid);

  // Records undo, sets or clears the fused flag, display invalidation.
  void SetFused(int fused);
  int IsFused() const { return BitFlags().GetBit(KxBitFlags::kFused); }

  // The name: the first owner's name and the vertex's 1-based place in its grid ("Curve1(3)",
  // "Surf(2, 3)"), or "Unowned CV" without an owner or when the owner's grid does not hold the vertex.
  WStr CVName();
  // CVName() kept in this vertex until its next Name() call.
  const wchar_t* Name() override;

  // The vertex's place in the grid of owner OwnerId(i): a CV curve gives (index, -1), a CV surface
  // (u, v), a grid that does not hold the vertex (-1, -1). Failure, u and v -1, for a missing owner
  // or one of another kind.
  Kx::Status GetPosition(int i, int& u, int& v);
  // Adds, for every owner in order, the ids of the owner's grid row through the vertex (a curve's row
  // is the vertex itself). Failure, stopping there, at an owner of another kind or one whose grid
  // does not hold the vertex; Success with no owners.
  Kx::Status GetCVRow(KxObjectIdSet& out);
  // The same for the columns: CV curves add nothing, CV surfaces their column through the vertex.
  Kx::Status GetCVColumn(KxObjectIdSet& out);
  // For a free or light vertex, whether its weight controller has a key at t; 0 for any other kind.
  int IsWeightKeyAtTime(int t);

  // --- KxObject protocol. ---

  // Frees the cached vertex and invalidates every owner in order; nothing else is told.
  void Invalidate(int stopIfInvalid) override;
  // Whether the model may delete this vertex: every owner that is not being deleted itself can take it
  // out of its grid (KxCVGridOwner::CanDropCV). The model refuses the deletion of any other, so no
  // owner is left holding the id of a vertex that is gone.
  bool CanLeaveOwners();
  // Owners keep only the vertex's id and hear nothing of its deletion through references: each takes
  // the vertex's positions out here (and stops being its owner); one that is being deleted itself is
  // only invalidated. Undo and redo replay the snapshots recorded here.
  void PrepareForDelete(int t) override;
  // Always 1: vertices belong to what uses them.
  int AutoCreated() const override { return 1; }
  void SetAutoCreated(int) override {}
  void SetAutoCreated(KxObject*) override {}
  // The vertex itself: losing a reference never turns a vertex into something else.
  ReferenceTarget* MakeNonDependent(int) override { return ObjectId(); }

  // Shown in the animation views only while a controller slot holds a controller.
  BOOL ShowAsSubAnim() override;
  BOOL ShowInAnimGraph() override { return FALSE; }
  // "Point" for slot 0, "Weight" for slot 1, " " otherwise.
  WStr ControllerSubAnimName(int i) override;
  BOOL IsControllerRef(int i) override { return i == 0 || i == 1 ? TRUE : FALSE; }

  uint32_t SuperClassID() override;

  // --- Persistence. ---

  IOResult Save(ISave* isave) override;
  // The base chunks, then the fused chunk (1050; the older 1000 has none); either queues the post-load
  // conversion. Any other chunk there is left to the kind. A short fused chunk gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Position and weight in the frame the vertex keeps them in.
  struct LocalValue {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double weight = 1.0;
  };
  // Whether a value read from a file or snapshot is one a setter could have stored: coordinates an
  // animation keeps, a finite weight within the kernel's bound. A load refuses any other, so a damaged
  // file gives a failed load rather than a vertex that evaluates to NaN or saves a file that never loads.
  static bool IsStorableValue(const LocalValue& value);

  // The master CV control of the vertex's model, or null.
  KxMasterControl* MasterControl() const;
  // New Point3 and float controllers seeded with old at time 0 (hold and set-key mode suspended
  // while seeding), put into slots 0 and 1 (recorded, so undo takes them away), the point controller
  // made the vertex's sub-controller of the master control. False without memory.
  bool MakeSeededControllers(const LocalValue& old, bool suspend);
  // Stores given at t: into stored, and, with controllers, the position into the point controller and
  // the weight into the weight controller only when it differs from its value at t.
  void StoreValue(int t, LocalValue& stored, const LocalValue& given);
  // With controllers: their values at t into value (valid narrowed); the weight is kept at least
  // kKxMinCVWeight when clamp is set.
  void ReadControllers(int t, LocalValue& value, Interval& valid, bool clamp);
  // Without controllers Success at once; else records undo, fixes the values at t, drops both
  // controllers (the vertex stays in the master control, now without a sub-controller) and
  // invalidates.
  Kx::Status DropControllers(int t, LocalValue& value);
  // The infinite interval narrowed by both controllers at t.
  Interval ControllerValidity(int t, const LocalValue& value);
  // Scales the position in value and the point controller's keys by f (the weight is no length), and
  // invalidates. The frame's transform is the model's to rescale.
  void RescaleLocalValue(float f, LocalValue& value);

  // The model's answer whether the vertex is shared (several owners, or one using it at several
  // places); 0 outside a model.
  int IsShared();
  // After a load: drops the owner entries that did not come back. Answers how many owner entries were
  // saved.
  virtual int DropMissingOwners() = 0;

  // The owner object of owner id, resolved through the model; null when there is none.
  KxObject* OwnerObject(ReferenceTarget* id);

 private:
  class PostLoad;

  void DetachPostLoad();

  std::unique_ptr<ZqControlVertex> m_cachedCV;
  // Made at the first Name() call: a load makes hundreds of thousands of vertices that are never
  // asked, each 24 bytes smaller without it (a light vertex fills four cache lines exactly).
  std::unique_ptr<WStr> m_nameBuffer;
  PostLoad* m_postLoad = nullptr;
};
