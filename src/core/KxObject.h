// KxObject: the abstract model object. A KxReferenceable that knows its model, carries a persistent id
// and the object flags (AutoCreated, Visible, Renderable, AboutToBeDeleted), and declares the protocol
// the model's operations run on every object: copy, delete and convert closures, ownership, animation
// removal, transforms, trimming queries, validity and gizmos. Its two branches are KxReferencedObject
// (objects others reference) and KxNonReferencedObject (control vertices, kept by id only).
//
// The ownership and naming operations have neutral answers here rather than none: the model tells its
// listeners of a new object from the base constructor, before the derived parts exist, and a listener
// asking such an object for its name or owners must get an answer, not a pure-virtual call.
#pragma once

#include <cstdint>

#include "core/Kx.h"
#include "core/KxExport.h"
#include "core/KxReferenceable.h"
#include "core/KxRuntimeTypeable.h"
#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePoint3d.h"
#include "host/Interval.h"
#include "host/WStr.h"
#include "kernel/ZqCurveTrimPoint.h"

class KxModel;
class KxObjectIdSet;
class KxIdToIdMap;
class PolyShape;
class ZqCurve;
struct SetXFormPacket;

class KX_API KxObject : public KxReferenceable, public KxRuntimeTypeable {
  KX_RUNTIME_TYPE(KxObject, KxRuntimeTypeable, Kx::KxObjectType)

 public:
  // Loading form: persistent id 0, no model, Visible and Renderable set; no registration.
  KxObject();
  // model is stored (registration is the branches' job); type and name are not used at this level.
  KxObject(KxModel* model, Kx::Types type);
  KxObject(KxModel* model, Kx::Types type, const wchar_t* name);
  // Model and persistent id copied, AutoCreated through other's AutoCreated(), Visible and Renderable
  // copied; nothing else. No registration.
  KxObject(const KxObject& other);
  KxObject& operator=(const KxObject&) = delete;
  ~KxObject() override;

  // With includeBase: model, persistent id, AutoCreated, Renderable and Visible from other,
  // AboutToBeDeleted cleared. Without: nothing.
  void AssignFrom(const KxObject& other, BOOL includeBase);

  KxModel* Model() const { return m_model; }
  // Stores the model pointer raw.
  void SetModel(KxModel* model) { m_model = model; }
  // Stores the persistent id (the model's lookup index follows); returns 1.
  int SetPersistentId(unsigned long id);

  int IsRenderable() const { return BitFlags().GetBit(KxBitFlags::kRenderable); }
  // Records undo, sets the flag, geometry invalidation.
  void SetRenderable(int on);
  int IsVisible() const { return BitFlags().GetBit(KxBitFlags::kVisible); }
  // Records undo, sets the flag, display invalidation.
  void SetVisible(int on);
  int IsAboutToBeDeleted() const { return BitFlags().GetBit(KxBitFlags::kAboutToBeDeleted); }
  // Only when the flag changes: records undo, updates the geometry cache at t when setting, sets the
  // flag, display invalidation.
  void SetAboutToBeDeleted(int t, int flag);
  // The object of the first owner, or null without owners.
  KxObject* Creator();

  // --- Virtual protocol, in slot order after KxReferenceable's. ---

  // A new object made with the copy constructor (its typeable part), or null without memory.
  virtual KxRuntimeTypeable* Copy() const = 0;
  // The object's name; empty at this level.
  virtual const wchar_t* Name();
  virtual void SetName(const wchar_t* name);
  virtual unsigned long PersistentId() const;
  // Adds the auto-created parents (not external curves or surfaces) to alsoDelete and the parents this
  // object owns to owned. Success.
  virtual Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned);
  // Adds, depth first and once each, everything a copy of the object needs. Success.
  virtual Kx::Status CopyAlsoIdSet(KxObjectIdSet& set);
  virtual Kx::Status NonDependentCopyAlsoIdSet(KxObjectIdSet& set);
  virtual int DeletedByDeletingDependents();
  // Owner set (named objects and control vertices keep one; empty at this level).
  virtual void AddOwner(ReferenceTarget* owner);
  virtual void RemoveOwner(ReferenceTarget* owner);
  virtual int OwnerCount() const;
  virtual ReferenceTarget* OwnerId(int i) const;
  virtual int IsOwnedBy(ReferenceTarget* owner) const;
  virtual int AutoCreated() const;
  virtual void SetAutoCreated(KxObject* creator);
  virtual void SetAutoCreated(int flag);
  // Removes the animation of the parameters, rays and transforms the object uses. Success.
  virtual Kx::Status RemoveAnimation(int t);
  virtual int IsTransformable(const KxObjectIdSet& set);
  virtual int ImplicitTransform(const KxObjectIdSet& set);
  virtual Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set);
  virtual Kx::Status SetTransform(int t, const SetXFormPacket& packet);
  // Identity; valid untouched.
  virtual TqGeMatrix3d GetTransform(int t, Interval& valid);
  virtual void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent);
  virtual void UpdateGeometryCache(int t);
  // The neutral trim point (0.0, unset): no trim.
  virtual ZqCurveTrimPoint CurveTrimPoint(int t, ReferenceTarget* curve, Interval& valid);
  virtual ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid);
  virtual int IsTopLevel();
  // EmptyTimeInterval at this level.
  virtual Interval ValidityInterval(int t);
  virtual void EvaluateControllers(int t);
  virtual ReferenceTarget* MakeNonDependent(int t);
  virtual int HasGizmo();
  virtual PolyShape* GetGizmoPolyShape(int t, double size);
  virtual TqGePoint3d GetGizmoCenter(int t);
  virtual Kx::Status ConvertAlsoIdSet(KxObjectIdSet& set);
  virtual int ConvertRemapReferences(KxIdToIdMap& map, BOOL notify);

  // --- Overrides. ---

  // Chunk 2000 (KxCommonChunks.h). IOResultOk, or the stream's error.
  IOResult Save(ISave* isave) override;
  // Reads the next chunk: when it is chunk 2000, the flags (AboutToBeDeleted cleared), the persistent
  // id and the model, which is set once the stream has fixed up its reference (a reference to
  // anything but a model leaves none); any other chunk is skipped. IOResultError, nothing changed, for
  // a short chunk; the stream's error when no chunk can be entered or left.
  IOResult Load(ILoad* iload) override;
  // AutoCreated, Renderable, Visible (int32 each), the model pointer (full width) and the persistent
  // id, whatever callBase says (this level has no base state). LoadState reads them back and clears
  // AboutToBeDeleted, which no snapshot carries.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

  // KxReferenceable's, then the owners are re-pointed through map; an owner without a mapping makes
  // the object stand alone (AutoCreated 0). Returns 1.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  // Every parent this object owns loses it as owner.
  void ReleaseOwnership(int t, ReferenceTarget* replacement) override;
  // HoldDefaultRestore with the object's own model.
  void HoldForUndo(int hint, BOOL force) override;
  void RescaleWorldUnits(float f) override;
  BOOL IsAnimated() override;
  int HostSelectRequest(int request) override;
  WStr SvGetName(IGraphObjectManager* manager, GraphNode* node, bool isBeingEdited) override;
  bool SvHandleDoubleClick(IGraphObjectManager* manager, GraphNode* node) override;
  bool SvIsHighlighted(IGraphObjectManager* manager, GraphNode* node) override;

 protected:
  // The empty chunk 3000 of the referenced and non-referenced levels, after KxObject's chunk. Save:
  // IOResultOk or the stream's error. Load: the next chunk is entered and left whatever its id.
  IOResult SaveBranchChunk(ISave* isave);
  IOResult LoadBranchChunk(ILoad* iload);
  // Asks the stream for the model saved under refId; the model pointer follows once the fix-up is
  // served (at once, or ahead of the stream's other post-load callbacks). False without memory.
  bool RequestModelFixup(ILoad* iload, int32_t refId);
  // Sets the flags a saved object carries (non-zero sets) and clears AboutToBeDeleted.
  void SetLoadedFlags(int32_t autoCreated, int32_t renderable, int32_t visible);
  // A model pointer in a state snapshot: its full-width raw bytes (snapshots never leave the process).
  static IOResult SaveModelPointer(ISave* isave, KxModel* model);
  static IOResult LoadModelPointer(ILoad* iload, KxModel*& model);

 private:
  class ModelFixup;

  void SetStartFlags();
  // Tells a callback still queued that this object is gone.
  void DetachModelFixup();

  uint32_t m_persistentId = 0;
  KxModel* m_model = nullptr;
  // This object's entry in the queued callback that adopts the loaded models of one load; each clears
  // the other's pointer when it goes.
  KxObject** m_modelFixup = nullptr;
};
