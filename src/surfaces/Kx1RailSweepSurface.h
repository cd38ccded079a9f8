// Kx1RailSweepSurface (type 417): the dependent surface of an ordered list of section curves swept along
// one rail curve. How the sections turn along the rail is chosen by two exclusive switches: parallel
// (they keep their orientation) or up-vector (they stay upright against the direction of the sweep's
// own axis, a KxRay "Axis" it creates and owns); with neither, the kernel's rotation-minimising frame.
// Snap first moves every section onto the rail. Each section has a reverse flag and a start parameter
// (a fraction of its range). In up-vector mode the sweep shows a gizmo: a line along its axis.
//
// References: the KxSurface references, then the rail at ReferenceSlotCount() of the surface level + 0,
// the axis at + 1 and section i at + 2 + i (KxSweepSections). A sweep left without sections by a
// deleted parent deletes itself.
//
// Saved data: the surface chunks, then 3000 {int32 parallel; int32 up-vector; int32 snap; int32 n; n x
// {int32 reverse; f64 start}}. Older files, which had no axis (their sections followed the rail
// directly): 2000 {int32 parallel; int32 n; n x {int32 reverse; f64 start}} and 1000 {int32 parallel;
// int32 n; n x {int32 reverse}}; once loaded their sections go back to their slots, the sweep gets an
// axis along +Y and a sweep that was not parallel becomes an up-vector sweep. Undo snapshot: the
// surface state, then the 3000 body raw.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "host/Tab.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxSweepSections.h"

class KxCurve;
class KxRay;

constexpr unsigned short kKx1RailSweepChunk = 3000;
constexpr unsigned short kKx1RailSweepOlderChunk = 2000;
constexpr unsigned short kKx1RailSweepOldestChunk = 1000;

class KX_API Kx1RailSweepSurface : public KxSurface {
  KX_RUNTIME_TYPE(Kx1RailSweepSurface, KxSurface, Kx::Kx1RailSweepSurfaceType)

 public:
  // Loading form: no rail, sections or axis, every switch 0; no registration.
  Kx1RailSweepSurface();
  // Registers with model under 417 and makes its axis (from the origin along +Z); parallel 1,
  // up-vector 0, snap 0.
  explicit Kx1RailSweepSurface(KxModel* model);
  // The surface part, the switches, the same rail, axis and sections (no references taken).
  Kx1RailSweepSurface(const Kx1RailSweepSurface& other);
  Kx1RailSweepSurface& operator=(const Kx1RailSweepSurface& other);
  ~Kx1RailSweepSurface() override;
  void AssignFrom(const Kx1RailSweepSurface& source, int deep);

  // --- Rail, switches and axis. ---

  KxCurve* InputRailCurve() const { return m_rail; }
  // Undo record, rail := c (null clears it), geometry invalidation. Failure, nothing changed and
  // nothing recorded, for a curve that depends on this sweep.
  Kx::Status SetInputRailCurve(KxCurve* c);
  int Parallel() const { return m_parallel; }
  int UpVector() const { return m_upVector; }
  int SnapCurves() const { return m_snap; }
  // Undo record, store (a non-zero parallel clears up-vector and the other way round), geometry
  // invalidation. Success.
  Kx::Status SetParallel(int on);
  Kx::Status SetUpVector(int on);
  Kx::Status SetSnapCurves(int on);
  // The axis ray; null without one.
  KxRay* Axis() const;
  ReferenceTarget* GetTransformId() const;

  // --- The section list (the lofted-surface facade forwards here). Refusals change nothing. ---

  int CurveCount() const { return m_sections.Count(); }
  KxCurve* GetCurve(int i) const { return m_sections.Get(i); }
  // Undo record, c as the new last section (reverse 0, start 0.0), geometry invalidation. Failure for
  // a null curve or one that depends on this sweep.
  Kx::Status AppendCurve(KxCurve* c);
  // As append at index (0 to CurveCount()); Failure also outside that range.
  Kx::Status InsertCurve(KxCurve* c, int index);
  // Removes section index with its attributes. Failure outside the list.
  Kx::Status DeleteCurve(int index);
  // An index outside the list raises the host table's range exception; setters record undo, store and
  // invalidate the geometry.
  int GetReverseFlag(int i) const;
  void SetReverseFlag(int i, int flag);
  double InputStartParameter(int i) const;
  // p clamped to [0, 1] first (not a number: 0.0). Success.
  Kx::Status SetInputStartParameter(int i, double p);
  // The refining section at U parameter param (KxSweepSections::InsertRefine).
  Kx::Status InsertRefineCurve(int t, double param, int& index);

  // --- Kernel section curves. ---

  // Each section's kernel curve at t (owned by its curve) and its start mapped onto its range. Failure
  // at the first section without geometry, with what was appended so far left in the tables.
  Kx::Status GetSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params);
  // As GetSectionCurves, each section a new kernel copy moved onto the rail (the first onto its start,
  // the last onto its end, the others onto its nearest point); the caller owns the copies, also on
  // failure. Failure without the rail's geometry at t.
  Kx::Status GetSnappedSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params);

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The kernel's one-rail sweep of the sections (snapped first when snap is on) at t, in the frame the
  // switches choose (up-vector wins when a file sets both); null without rail geometry, without
  // sections, when a section has no geometry or the kernel refuses. valid is narrowed by everything
  // read.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // p1, p4 the first section's ends, p2, p3 the last's. 0 without sections or when one has no geometry.
  int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override;
  // The rail when set, then every section (not the axis).
  KxObjectIdSet InputCurveSet() override;
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  int DeletedByDeletingDependents() override { return 1; }
  // Undo record, the packet passed to the axis, geometry invalidation. Failure without an axis.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The axis's placement at t (identity without an axis).
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  // The up-vector switch.
  int HasGizmo() override;
  // The middle of the rail at t, or without rail geometry the axis's point.
  TqGePoint3d GetGizmoCenter(int t) override;
  // One line through the gizmo centre along the axis, 0.8 x size long, in one shape shared by every
  // sweep (refilled on each call; the caller does not own it).
  PolyShape* GetGizmoPolyShape(int t, double size) override;
  // A section being deleted leaves the list with its attributes (every occurrence); a deleted rail
  // leaves the sweep without a rail; a sweep left without sections deletes itself instead.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // 0 and 42: the one-rail sweep facade (cached); other codes as every surface.
  KxUIObject* UIObject(int which) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // The rail and section slots take a curve or null, the axis slot a ray or null (while an older
  // file's conversion is pending also a curve: its first section); anything else is refused.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;
  IOResult Save(ISave* isave) override;
  // The surface chunks, then 3000, 2000 or 1000 (other chunks skipped; the older two queue the
  // conversion). Counts are checked against the chunk's bytes; a damaged chunk fails with the fields
  // unchanged. Sections come back through the reference slots.
  IOResult Load(ILoad* iload) override;
  // With callBase 0 nothing is written or read.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;

  static constexpr int kRailSlot = 0;
  static constexpr int kAxisSlot = 1;
  static constexpr int kFirstSectionSlot = 2;

  int Base() { return KxSurface::ReferenceSlotCount(); }
  int FirstSection() { return Base() + kFirstSectionSlot; }
  bool Acceptable(KxCurve* c);
  void DetachPostLoad();
  // The older files' conversion: switches, sections back in their slots, a new +Y axis. version 0
  // only gives defaults to sections past the records.
  void ConvertOlder(int version);
  IOResult WriteBody(ISave* isave) const;
  IOResult ReadBody(ILoad* iload, unsigned short id, bool keepCurves);
  // A new kernel copy of each section moved onto rail, appended to copies (the caller owns them, also
  // on failure).
  static Kx::Status SnapCopies(const ZqCurve& rail, const Tab<ZqCurve*>& sections, Tab<ZqCurve*>& copies);
  // The build's rarer branches, kept out of its way. The up-vector sweep type, up := the axis
  // direction at t (narrowing valid); unchanged without an axis.
  [[gnu::cold]] int UpVectorFrame(int t, Interval& valid, TqGeVector3d& up);
  // The sweep of the build tables' sections snapped onto rail first.
  [[gnu::cold]] ZqSurface* BuildSnapped(const ZqCurve& rail, int type, const TqGeVector3d& up);

  int32_t m_parallel = 0;
  KxCurve* m_rail = nullptr;
  KxSweepSections m_sections;
  // The axis slot's target: the axis ray, or while an older file converts its first section.
  ReferenceTarget* m_axis = nullptr;
  int32_t m_upVector = 0;
  int32_t m_snap = 0;
  PostLoad* m_postLoad = nullptr;
  // The kernel call's section tables, filled and emptied by each build; their memory stays for the
  // next one.
  Tab<ZqCurve*> m_buildCurves;
  Tab<double> m_buildStarts;
};
