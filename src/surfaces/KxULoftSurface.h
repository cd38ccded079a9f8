// KxULoftSurface (type 412): the dependent surface skinned through an ordered list of section curves.
// The kernel's skinning passes through every section in list order, the list direction becoming the
// surface's U. Each section carries its own loft attributes (reverse flag, start parameter as a
// fraction of the curve's range, tension, use-surface-tangents and flip-tangents flags); the surface
// has two switches (auto-align, close-loft). It rebuilds whenever a section curve or an attribute
// changes, and builds nothing with fewer than two sections that have geometry.
//
// References: the KxSurface references, then section i at ReferenceSlotCount() of the surface level
// + i. Host references go by index, so inserting or deleting a section re-references the whole list.
// The curve list alone grows through the reference slots; the five attribute lists are sized by the
// list edits, by loading and by the undo snapshot (whose count is theirs), which is what lets undo and
// redo of a list edit put both back in step.
//
// Saved data: the surface chunks, then 3000 {int32 auto-align; int32 close-loft; int32 n; n records
// of {int32 reverse; f64 start; int32 use-surface-tangents; int32 flip-tangents; f64 tension}}. Older
// files: 2000 {int32 n; n x {int32 reverse; float32 start}} and 1000 {int32 n; n x {int32 reverse}}.
// Undo snapshot: the surface state, then the 3000 body raw.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "host/Tab.h"
#include "surfaces/KxSurface.h"

class KxCurve;

constexpr unsigned short kKxULoftChunk = 3000;
constexpr unsigned short kKxULoftOlderChunk = 2000;
constexpr unsigned short kKxULoftOldestChunk = 1000;

class KX_API KxULoftSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxULoftSurface, KxSurface, Kx::KxULoftSurfaceType)

 public:
  // Loading form: no sections, both switches off; no registration.
  KxULoftSurface();
  // Registers with model under 412; no sections, both switches off.
  explicit KxULoftSurface(KxModel* model);
  // The surface part and the lists as they are (curve pointers copied, no references taken).
  KxULoftSurface(const KxULoftSurface& other);
  KxULoftSurface& operator=(const KxULoftSurface& other);
  ~KxULoftSurface() override;
  // With deep also the surface part; then the six lists and both switches.
  void AssignFrom(const KxULoftSurface& source, int deep);

  // --- The section list (the lofted-surface facade forwards here). ---

  int CurveCount() const { return m_curves.Count(); }
  // Section i; null outside the list.
  KxCurve* GetCurve(int i) const;
  // Undo record, c referenced as the new last section with the default attributes (reverse 0, start
  // 0.0, tension 1.0, both tangent flags 0), geometry invalidation. Failure, nothing changed, for a
  // null curve or one that depends on this surface (it would become its own parent).
  Kx::Status AppendCurve(KxCurve* c);
  // As AppendCurve, c taking position index (0 to CurveCount()); every later section moves up one
  // with its attributes. Failure, nothing changed, also for an index outside that range.
  Kx::Status InsertCurve(KxCurve* c, int index);
  // Removes section index with its attributes (the curve stays in the model); the loft may be left
  // with fewer than two sections. Failure, nothing changed, for an index outside the list.
  Kx::Status DeleteCurve(int index);
  // Adds the section the surface of time t has at its U parameter param, as a new CV curve of the
  // model inserted where the kernel places it among the sections; index := that position in the whole
  // list. Failure, nothing changed, when the surface has no shape at t, fewer than two sections have
  // geometry or the kernel refuses.
  Kx::Status InsertRefineCurve(int t, double param, int& index);

  // --- Per-section attributes. An index outside the list raises the host table's range exception.
  // Each setter records undo, stores (without comparing) and invalidates the geometry. ---

  int GetReverseFlag(int i) const;
  void SetReverseFlag(int i, int flag);
  // Fraction in [0, 1] of the curve's parameter range where a closed section starts.
  double InputStartParameter(int i) const;
  // p is clamped to [0, 1] first (a value that is not a number stores 0.0). Success.
  Kx::Status SetInputStartParameter(int i, double p);
  // Tensions are plain numbers: t is not read; the value is stored as given (negative included).
  double CurveTension(int t, int i) const;
  void SetCurveTension(int t, int i, double v);
  int CurveUseSurfaceTangents(int i) const;
  void SetCurveUseSurfaceTangents(int i, int flag);
  int FlipTangents(int i) const;
  void SetFlipTangents(int i, int flag);

  // --- Switches: undo record, store, geometry invalidation. ---

  int AutoAlign() const { return m_autoAlign; }
  void SetAutoAlign(int on);
  int CloseLoft() const { return m_closeLoft; }
  void SetCloseLoft(int on);

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The kernel skin of the sections' kernel curves at t with their attributes (starts mapped onto each
  // curve's range); null when a section has no geometry, with fewer than two sections, or when the
  // kernel refuses. valid is narrowed by every section read.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // The first section with geometry gives p1 (its start) and p4 (its end), the last gives p2 and p3
  // (p3 at the middle of its range when its end meets p2, p1 or p4). 0 when no section has geometry.
  int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4) override;
  // The section ids in list order.
  KxObjectIdSet InputCurveSet() override;
  // Each section's id, then what that section adds.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The loft is moved by moving its sections.
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  int DeletedByDeletingDependents() override { return 1; }
  // A section curve is being deleted: every occurrence of it leaves the list with its attributes; a
  // loft left with fewer than two sections deletes itself instead. Other parents are ignored.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // 0 and 42: the U-loft facade (cached); other codes as every surface.
  KxUIObject* UIObject(int which) override;

  int ReferenceSlotCount() override;
  // Null past the section list.
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // A section slot takes a curve or null; anything else is refused (the slot keeps what it had). A
  // curve past the end grows the curve list (new entries null); the attribute lists stay as they are.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;
  IOResult Save(ISave* isave) override;
  // The surface chunks, then 3000, 2000 or 1000 (any other chunk is skipped). Counts are checked
  // against the chunk's bytes; a short or damaged chunk fails with the lists unchanged. Sections come
  // back through the reference slots; a file naming more sections than records gets default
  // attributes for the extra ones once the file is loaded.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;
  struct Attributes;

  int Base() { return KxSurface::ReferenceSlotCount(); }
  // Whether c may be taken as a section (not null, not depending on this surface).
  bool Acceptable(KxCurve* c);
  // Re-references the list as order (ids of curves, in their new order) with the attribute lists
  // given; the common tail of insert, delete and parent deletion.
  void Rereference(const Tab<KxCurve*>& order);
  // The five attribute lists sized to n, new entries at their defaults.
  void ResizeAttributes(int n);
  void InsertDefaultAttributes(int at);
  void DeleteAttributes(int at);
  // Writes or reads the 3000 body (switches, count, records).
  IOResult WriteBody(ISave* isave) const;
  IOResult ReadBody(ILoad* iload, Attributes& read) const;
  void TakeAttributes(Attributes& read);
  // Pads the attribute lists to the curve list after a load (a file with more slots than records).
  void MatchAttributesToCurves();
  void DetachPostLoad();

  Tab<KxCurve*> m_curves;
  Tab<int32_t> m_reverse;
  Tab<double> m_start;
  Tab<double> m_tension;
  Tab<int32_t> m_useSurfaceTangents;
  Tab<int32_t> m_flipTangents;
  int32_t m_autoAlign = 0;
  int32_t m_closeLoft = 0;
  PostLoad* m_postLoad = nullptr;
};
