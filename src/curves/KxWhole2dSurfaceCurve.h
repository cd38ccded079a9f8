// KxWhole2dSurfaceCurve (type 318, registered as 1317): the whole surface-space CV curve, a NURBS curve
// in the (u, v) parameter space of its input surface (reference 0) whose control vertices are Kx2dCV
// objects the curve makes and owns (auto-created, listed in an n x 1 id list, not referenced; one id
// may stand at several positions after a fuse).
//
// It keeps a kernel template, a CV curve on a surface holding the degree, knots, closure and the
// vertex count; each rebuild makes a fresh kernel curve on the input surface's kernel surface at t from
// the template's form and every vertex's (u, v) at t, and applies the automatic knot spacing. A vertex
// that stays put until it says otherwise (no controllers, on the curve's surface) is read again only
// after it told the curve it changed; the others are read at every rebuild. A vertex no longer in the
// model (deleted meanwhile) is never dereferenced: the curve gives no geometry, valid at t alone, until
// it is back or replaced.
//
// The curve can trim its surface (KxSurfaceTrim.h): it then is the trim-curve generator of the
// trimmed surface the model put in the surface's place, answering its own kernel curve for every
// surface of the same whole surface. Moving the curve to another surface moves the trim along.
//
// Edits (KxWhole2dSurfaceCurveEdits.cpp) run the kernel on a copy and change the curve only when the
// kernel succeeds with the vertex count it promised, recording undo then: a refused edit changes
// nothing and records nothing. Vertices an edit lets go are released through the model, which deletes
// them once no other owner keeps them.
//
// Chunks (after the curve's): 1100 {2110 {int32 trim type; int32 trimmed surface reference id; int32
// vertex count; int32 order; int32 rational flag; int32 periodic; int32 C; C x f64 (u, v, z, w);
// int32 D; D x f64 knots; int32 AutoReParam}; the kernel CV surface the template lies on; the id list}.
// Older files hold 2100, the same without the mode. A stored AutoReParam 1 reads back as 2. Undo
// snapshot: the trim state, periodic flag, mode, the template (kernel record with its surface), the id
// list and the vertices' links.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/KxExport.h"
#include "core/KxObjectId2dArray.h"
#include "curves/Kx2dSurfaceCurve.h"
#include "curves/KxSurfaceTrim.h"
#include "curves/KxTrimmed2dSurfaceCurve.h"
#include "curves/KxWholeCurve.h"
#include "params/Kx2dCV.h"
#include "params/KxCVGridLinks.h"

class ZqCVCurveOnSurface;
class ZqSurface;

constexpr unsigned short kKx2dSurfaceCurveChunk = 1100;
constexpr unsigned short kKx2dSurfaceCurveDataChunk = 2110;
constexpr unsigned short kKx2dSurfaceCurveOlderDataChunk = 2100;

class KX_API KxWhole2dSurfaceCurve : public KxWholeCurve<Kx2dSurfaceCurve, KxTrimmed2dSurfaceCurve> {
  using Base = KxWholeCurve<Kx2dSurfaceCurve, KxTrimmed2dSurfaceCurve>;
  KX_RUNTIME_TYPE(KxWhole2dSurfaceCurve, Base, Kx::KxWhole2dSurfaceCurveType)

 public:
  static constexpr int kSurfaceSlot = 0;

  // Loading form: no surface, no vertices, no template, trim type 0, mode off; no registration.
  KxWhole2dSurfaceCurve();
  // Registers with model under 1317 and takes curve's shape on surface: the template is curve (a curve
  // on a surface, or a trimmed curve whose basis is one) as a CV curve on its surface, with a new
  // Kx2dCV per control vertex, set at time t. A curve that is not on a surface leaves the curve
  // without template or vertices (it builds to null).
  KxWhole2dSurfaceCurve(KxModel* model, const ZqCurve* curve, KxSurface* surface, int t = 0);
  // The curve part, a copy of the template, the surface, trim state, periodic flag, mode and the same
  // vertex ids. No registration.
  KxWhole2dSurfaceCurve(const KxWhole2dSurfaceCurve& other);
  KxWhole2dSurfaceCurve& operator=(const KxWhole2dSurfaceCurve& other);
  ~KxWhole2dSurfaceCurve() override;

  // The template as the last edit left it; null without one.
  const ZqCVCurveOnSurface* Template() const { return m_template.get(); }
  int IsPeriodic() const { return m_periodic; }

  // --- The family's operations. ---

  KxSurface* SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) override;
  int CVCount() override;
  // The vertex's (u, v, z, w) at t; asking narrows the curve's validity. Null for a missing vertex.
  ZqControlVertex* GetCV(int t, int i) override;
  // Undo, the vertex's SetCV at t, invalidation. Failure for an index outside the list or a missing
  // vertex.
  Kx::Status SetCV(int t, int i, ZqControlVertex cv) override;
  Kx::Status GetCVArray(KxObjectId2dArray& out) override;
  int CVUseCount(ReferenceTarget* cvId) override;
  Kx::AutoReParam AutoReparameterize() override { return m_autoReParam; }
  KxSurface* InputSurface() override { return m_surface; }
  // Undo; a trim is removed, every shared vertex unfused, each vertex moved to surface at its
  // normalised place, the reference set, and the trim made again on surface with the old type.
  // Failure, nothing changed, for a surface built on this curve (its own trimmed surface).
  Kx::Status SetInputSurface(KxSurface* surface) override;
  int EditableCVCount() override;
  TqGePoint3d EditableCVPoint(int t, int i) override;
  Kx::Status EditableCV3dPoint(int t, int i, TqGePoint3d& out) override;
  ReferenceTarget* EditableCVId(int i) override;
  Kx::TrimType TrimType() override { return m_trim.Type(); }
  int CanTrim() override { return 1; }
  Kx::Status TrimSurface(Kx::TrimType type) override;
  // The trimmed surface this curve's trim made or took over, while it exists; else null.
  KxSurface* TrimmedSurface() const { return m_trim.Trimmed(*this); }

  // Edits (KxWhole2dSurfaceCurveEdits.cpp). Each answers Failure with nothing changed and no undo
  // record when the curve cannot be built at t or the kernel refuses. Close, Open, MakeFirst, RefineCV,
  // RemoveCV by index and both Rebuilds replace every vertex by new ones of the shape of time t;
  // InsertCV adds exactly one and keeps the others; RemoveCV by id, Reparameterize and
  // AutoReparameterize keep the vertex objects.
  Kx::Status Close(int t) override;
  Kx::Status Open(int t) override;
  // Makes parameter the start of the closed curve of time t. Failure for an open curve.
  Kx::Status MakeFirst(int t, double parameter);
  Kx::Status RefineCV(int t, double parameter) override;
  Kx::Status InsertCV(int t, double parameter) override;
  int CVsOverMinimum() override;
  // Failure also for an index outside the list or when no vertex is over the minimum.
  Kx::Status RemoveCV(int t, int index) override;
  // Every position holding cvId is removed (the vertex released once); Failure when none holds it.
  Kx::Status RemoveCV(int t, ReferenceTarget* cvId) override;
  Kx::Status Rebuild(int t, double amount, Kx::Parameterization p) override;
  Kx::Status Rebuild(int t, int cvCount, Kx::Parameterization p) override;
  // A p outside the three spacings changes no knots (still recorded and invalidated).
  Kx::Status Reparameterize(int t, Kx::Parameterization p) override;
  // Stores mode; when it changed and is not off, the knots are spaced by it at once.
  Kx::Status AutoReparameterize(int t, Kx::AutoReParam mode) override;
  // Every position holding cvId gets a new vertex at its place of time t. Failure when none holds it.
  Kx::Status UnFuseCV(int t, ReferenceTarget* cvId) override;
  // Every position holding oldId takes newId, which gets this curve as owner. Failure, nothing
  // changed, when newId is not a surface-space vertex of the curve's model or oldId is not used.
  Kx::Status FuseCV(ReferenceTarget* oldId, ReferenceTarget* newId) override;

  // The curve's side of deleting a vertex through the model: every position holding it is taken out,
  // the others kept. Refused (0, Failure with nothing changed) when cv is not used or the kernel would
  // not keep a curve of the vertices left.
  int CanDropCV(ReferenceTarget* cv) override;
  Kx::Status DropCV(ReferenceTarget* cv) override;
  const KxObjectId2dArray& GetCVArray() const override { return m_cvs; }
  void NoteVertexChanged(KxCV* cv) override;

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // Keeps the notice of the vertex that is invalidating the curve, or forgets every notice when
  // anything else does.
  void Invalidate(int stopIfInvalid) override;
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // Two surface points at the first and last vertex's places; null with fewer than two vertices or
  // without a kernel surface at t.
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override;
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // The input surface and what it moves with: the curve follows its surface.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The vertices that still exist: auto-created ones to alsoDelete, those owned by this curve to owned.
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  // The trimmed surface and every vertex with their own sets, then the references.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  void CollectConnectedCurves(KxObjectIdSet& set) override;

  // Animation tree: 0 the input surface, i the vertex at position i - 1 while it shows itself.
  int SubAnimCount() override;
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;
  int AnimGraphChildCount() override { return 1; }
  ReferenceTarget* AnimGraphChildAt(int i) override;

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  // --- Persistence (KxWhole2dSurfaceCurveChunks.cpp). ---

  // IOResultError without a template or when the surface cannot be written.
  IOResult Save(ISave* isave) override;
  // A missing, short or damaged chunk gives IOResultError and leaves the curve as it was.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;
  friend class PostLoad;

  using Link = KxCVLink;
  using Entry = KxCVEntry;

  ReferenceTarget* CVId(int i) const;
  Entry EntryAt(int i) const;
  // The vertex at position i while it is a surface-space vertex of the curve's model; null otherwise.
  Kx2dCV* LiveCV(int i) const;
  void SetEntry(int i, const Entry& entry);
  void SetCVId(int i, ReferenceTarget* id);
  void ResizeCVs(int n);

  // What a rebuild takes from the template besides the vertices, read once per template.
  struct TemplateForm {
    int order = 0, knotCount = 0, closed = 0, periodic = 0;
    std::vector<double> knots;
    // The template's own vertices, for telling a refused vertex from a refused template.
    std::vector<ZqControlVertex> cvs;
  };
  // Every change of template goes through here, so the data read from the old one is dropped.
  void SetTemplate(std::unique_ptr<ZqCVCurveOnSurface> curve);
  // The template's data; null without a template or when the kernel gives none.
  const TemplateForm* FormOfTemplate();
  // Whether the kernel makes a curve of the template's own data on surface.
  static bool TemplateBuildsOn(const TemplateForm& data, const ZqSurface& surface);

  // m_placed := every vertex's (u, v, z, w) at t, box being the curve's own surface's (null without
  // one); false when a vertex is missing or cannot be placed. Reads only the vertices that gave notice
  // while the last reading holds (ReadNoticed), else every vertex (ReadAll).
  bool PlaceVertices(int t, Interval& valid, const Kx2dCV::Box* box);
  bool ReadNoticed(int t, Interval& valid);
  bool ReadAll(int t, Interval& valid, const Kx2dCV::Box* box);
  // normalised := cv's normalised place at t (valid narrowed); whether cv stays put until it tells the
  // curve otherwise: on the curve's surface, without controllers, the same at every time.
  bool ReadStill(Kx2dCV& cv, int t, Interval& valid, ZqControlVertex& normalised) const;

  // A copy of the curve of time t; null when the curve cannot be built at t.
  std::unique_ptr<ZqCVCurveOnSurface> CopyAt(int t);
  std::unique_ptr<ZqCVCurveOnSurface> TemplateCopy() const;
  // Knots by an explicit spacing or by the automatic mode; other values change nothing. False when the
  // kernel refuses.
  static bool SpaceKnots(ZqCVCurveOnSurface& curve, int parameterization);
  static bool SpaceKnotsByMode(ZqCVCurveOnSurface& curve, int mode);
  // A new vertex at from's vertex i on the input surface, owned by this curve, set at time t.
  Entry NewVertex(const ZqCVCurveOnSurface& from, int i, int t = 0);
  // Releases a vertex through the model (deleted once no owner is left); the rest: every vertex once.
  void Release(const Entry& entry);
  void ReleaseAll();
  // The tail of the edits that replace every vertex / keep the vertex objects (undo recorded here).
  Kx::Status ReplaceAll(std::unique_ptr<ZqCVCurveOnSurface> edited);
  Kx::Status ReplaceKeeping(std::unique_ptr<ZqCVCurveOnSurface> edited, const std::vector<Entry>& entries);
  // The template without every position holding cv, and the entries left; null when cv is not used or
  // the kernel refuses a removal.
  std::unique_ptr<ZqCVCurveOnSurface> WithoutCV(ReferenceTarget* cv, std::vector<Entry>& kept) const;

  KxSurface* m_surface = nullptr;
  KxSurfaceTrim m_trim;
  int32_t m_periodic = 0;
  KxObjectId2dArray m_cvs{0, 1};
  mutable std::vector<Link> m_links;
  Kx::AutoReParam m_autoReParam = Kx::AutoReParamOff;
  std::unique_ptr<ZqCVCurveOnSurface> m_template;
  std::unique_ptr<TemplateForm> m_templateForm;
  // The rebuild's vertex values, kept to spare an allocation per rebuild.
  std::vector<ZqControlVertex> m_placed;
  // The last reading of every position: the vertex and its normalised place. While it found only still
  // vertices (ReadStill) on m_readSurface the notices hold: such a vertex changes only by telling the
  // curve, so the next rebuild reads again just the noticed vertices (each at every position holding
  // it).
  struct Reading {
    Kx2dCV* cv = nullptr;
    ZqControlVertex normalised;
  };
  std::vector<Reading> m_readings;
  KxSurface* m_readSurface = nullptr;
  KxVertexNotices m_notices;
  PostLoad* m_postLoad = nullptr;
};
