// Kx2RailSweepSurface (type 418): the dependent surface of an ordered list of section curves swept
// between two rail curves. Two switches shape the sweep (parallel: the frame keeps the first station's
// direction; scale: sections are scaled uniformly to span the rails, else only stretched along the
// chord) and a third (snap) first moves every section onto the rails. Each section has a reverse flag
// and a start parameter (a fraction of its range). It rebuilds when a rail, a section or a setting
// changes; one section already builds.
//
// References: the KxSurface references, then rail 1 and rail 2 at ReferenceSlotCount() of the surface
// level + 0 and + 1, section i at + 2 + i. The section list is re-referenced as a whole when its order
// changes (KxListReferences.h); its two attribute lists are sized by the list edits, loading and the
// undo snapshot. A sweep left without sections by a deleted parent deletes itself.
//
// Saved data: the surface chunks, then 3000 {int32 parallel; int32 scale; int32 snap; int32 n; n x
// {int32 reverse; f64 start}}. Older files: 2000 {int32 parallel; int32 scale; int32 n; n x {int32
// reverse; f64 start}} and 1000 {int32 parallel; int32 scale; int32 n; n x {int32 reverse}}. Undo
// snapshot: the surface state, then the 3000 body raw.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "host/Tab.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxSweepSections.h"

class KxCurve;

constexpr unsigned short kKx2RailSweepChunk = 3000;
constexpr unsigned short kKx2RailSweepOlderChunk = 2000;
constexpr unsigned short kKx2RailSweepOldestChunk = 1000;

class KX_API Kx2RailSweepSurface : public KxSurface {
  KX_RUNTIME_TYPE(Kx2RailSweepSurface, KxSurface, Kx::Kx2RailSweepSurfaceType)

 public:
  // Loading form: no rails or sections, parallel 0, scale 1, snap 0; no registration.
  Kx2RailSweepSurface();
  // Registers with model under 418; the same defaults.
  explicit Kx2RailSweepSurface(KxModel* model);
  // The surface part, the switches, the same rails and sections (no references taken).
  Kx2RailSweepSurface(const Kx2RailSweepSurface& other);
  Kx2RailSweepSurface& operator=(const Kx2RailSweepSurface& other);
  ~Kx2RailSweepSurface() override;
  void AssignFrom(const Kx2RailSweepSurface& source, int deep);

  // --- Rails and switches. ---

  // which 0: rail 1, 1: rail 2; null for any other value.
  KxCurve* InputRailCurve(int which) const;
  // Undo record, rail which := c (null clears it), geometry invalidation. Failure, nothing changed and
  // nothing recorded, for which outside {0, 1} or a curve that depends on this sweep.
  Kx::Status SetInputRailCurve(int which, KxCurve* c);
  int Parallel() const { return m_parallel; }
  int Scale() const { return m_scale; }
  int SnapCurves() const { return m_snap; }
  // Undo record, store (no other switch changes), geometry invalidation. Success.
  Kx::Status SetParallel(int on);
  Kx::Status SetScale(int on);
  Kx::Status SetSnapCurves(int on);

  // --- The section list (the lofted-surface facade forwards here). Refusals change nothing. ---

  int CurveCount() const { return m_sections.Count(); }
  // Section i; null outside the list.
  KxCurve* GetCurve(int i) const;
  // Undo record, c as the new last section (reverse 0, start 0.0), geometry invalidation. Failure for a
  // null curve or one that depends on this sweep.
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
  // Adds the section the sweep of time t has at its U parameter param as a new CV curve of the model,
  // where the kernel places it among the sections (index := its position in the whole list). A sweep of
  // one section gets the new one at index 1 and, last, its section at the sweep's U end too, so that
  // its shape is kept. Failure, nothing changed, without a shape at t, without a section with geometry
  // or when the kernel refuses.
  Kx::Status InsertRefineCurve(int t, double param, int& index);

  // --- Kernel section curves. ---

  // Each section's kernel curve at t (owned by its curve) and its start mapped onto its range. Failure
  // at the first section without geometry, with what was appended so far left in the tables.
  Kx::Status GetSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params);
  // As GetSectionCurves, each section a new kernel copy moved onto both rails (the caller owns the
  // copies, also on failure). Failure without both rails' geometry at t.
  Kx::Status GetSnappedSectionCurves(int t, Tab<ZqCurve*>& curves, Tab<double>& params);

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The kernel's two-rail sweep of the sections (snapped first when snap is on) at t; null without both
  // rails' geometry, without sections, when a section has no geometry or the kernel refuses. valid is
  // narrowed by everything read.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // p1, p4 the first section's ends, p2, p3 the last's. 0 without sections or when one has no geometry.
  int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override;
  // The rails that are set, then every section.
  KxObjectIdSet InputCurveSet() override;
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  int DeletedByDeletingDependents() override { return 1; }
  // A section being deleted leaves the list with its attributes (every occurrence); a sweep left
  // without sections deletes itself instead. A rail's deletion keeps the sections (the sweep then
  // builds nothing until a rail is set), unless there are none.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // 0 and 42: the two-rail sweep facade (cached); other codes as every surface.
  KxUIObject* UIObject(int which) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Rail and section slots take a curve or null; anything else is refused. A curve past the section
  // list grows it (new entries null); the attribute lists stay as they are.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;
  IOResult Save(ISave* isave) override;
  // The surface chunks, then 3000, 2000 or 1000 (other chunks skipped). Counts are checked against the
  // chunk's bytes; a damaged chunk fails with the fields unchanged. Sections come back through the
  // reference slots; a file naming more sections than records gets defaults for the extra ones.
  IOResult Load(ILoad* iload) override;
  // With callBase 0 nothing is written or read.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;

  static constexpr int kRail1Slot = 0;
  static constexpr int kRail2Slot = 1;
  static constexpr int kFirstSectionSlot = 2;

  int Base() { return KxSurface::ReferenceSlotCount(); }
  int FirstSection() { return Base() + kFirstSectionSlot; }
  bool Acceptable(KxCurve* c);
  void DetachPostLoad();
  IOResult WriteBody(ISave* isave) const;
  // Reads the body of chunk id (3000, 2000 or 1000) and takes it; nothing changes on failure.
  IOResult ReadBody(ILoad* iload, unsigned short id, bool keepCurves);

  int32_t m_parallel = 0;
  int32_t m_scale = 1;
  KxCurve* m_rail1 = nullptr;
  KxCurve* m_rail2 = nullptr;
  KxSweepSections m_sections;
  int32_t m_snap = 0;
  PostLoad* m_postLoad = nullptr;
};
