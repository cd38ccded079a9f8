// KxWholeCVCurve (type 317, registered as 1316): the free CV curve, the user's drawing curve and the
// form every dependent curve takes when it is made free.
//
// It keeps its control vertices by id in an n x 1 grid (n always the template's vertex count; one
// vertex may stand at several positions when fused) and a kernel CV curve, the template, holding the
// degree, knots, weights and closure and the vertex values of the last rebuild. The vertices are not
// referenced: each lists the curve as owner and invalidates it when it moves or is deleted; the light
// vertices the curve makes live in the frame of the curve's own transform (reference 0). A rebuild
// writes every vertex's position at t into the template, applies the automatic knot spacing and hands
// out a copy (one sharing the template's kernel data until either changes).
// A vertex that is no longer in the model (deleted while the curve still lists it) is never
// dereferenced: the curve cannot be built until it is back (by undo) or replaced.
//
// Edits (KxWholeCVCurveEdits.cpp) run the kernel on a copy of the template and change the curve only
// when the kernel succeeds, recording undo then: a refused edit changes nothing and leaves no undo
// record. Vertices an edit lets go are released through the model, which deletes them once no owner
// is left (fused vertices shared with other objects stay).
//
// Chunks (after the curve's): 1001 {kernel CV curve; vertex grid (1234); 2000 {int32 AutoReParam}},
// older files 1000 {kernel CV curve; vertex grid}. A stored AutoReParam 1 reads back as 2. Undo
// snapshot: chunk 2000 {AutoReParam}, the kernel curve, the grid, then the vertices' persistent ids.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/KxExport.h"
#include "core/KxObjectId2dArray.h"
#include "curves/KxCVCurve.h"
#include "curves/KxTrimmedCVCurve.h"
#include "curves/KxWholeCurve.h"
#include "params/KxCVGridLinks.h"

class KxTransform;
class ZqCVCurve;

constexpr unsigned short kKxCVCurveOlderChunk = 1000;
constexpr unsigned short kKxCVCurveChunk = 1001;
constexpr unsigned short kKxCVCurveAutoReParamChunk = 2000;

class KX_API KxWholeCVCurve : public KxWholeCurve<KxCVCurve, KxTrimmedCVCurve> {
  using Base = KxWholeCurve<KxCVCurve, KxTrimmedCVCurve>;
  KX_RUNTIME_TYPE(KxWholeCVCurve, Base, Kx::KxWholeCVCurveType)

 public:
  static constexpr int kTransformSlot = 0;

  // Loading form: a 4 x 4 grid of empty entries until Load, no template, AutoReParam off, no
  // transform; no registration.
  KxWholeCVCurve();
  // Registers with model under 1316 and takes curve's shape: the template is curve as a kernel CV
  // curve (a trimmed curve that cannot be converted loses its trim points first; a curve that still
  // cannot gives the line between its end points, or from (0, 0, 0) to (1, 1, 1) when they coincide),
  // with a new light vertex per control vertex and a new identity transform.
  KxWholeCVCurve(KxModel* model, const ZqCurve& curve);
  // The curve part, a copy of the template, AutoReParam, and the same transform and vertex ids (the
  // copy shares the vertices). No registration.
  KxWholeCVCurve(const KxWholeCVCurve& other);
  KxWholeCVCurve& operator=(const KxWholeCVCurve& other);
  ~KxWholeCVCurve() override;

  // The free-curve maker of every curve (KxCurve::SetFreeCurveMaker): a new whole CV curve of shape.
  static KxCurve* MakeFreeCurve(KxModel* model, const ZqCurve& shape);

  // The template as the last rebuild or edit left it; null for a loading form that was never loaded.
  const ZqCVCurve* Template() const { return m_template.get(); }

  // --- The family's operations. ---

  ReferenceTarget* GetTransformId() const override;
  int EditableCVCount() override;
  TqGePoint3d EditableCVPoint(int t, int i) override;
  ReferenceTarget* EditableCVId(int i) override;
  int MaximumDegree() override;
  int CVsOverMinimum() override;
  Kx::AutoReParam AutoReparameterize() override { return m_autoReParam; }
  using KxCVCurve::GetCVArray;
  const KxObjectId2dArray& GetCVArray() const override { return m_cvs; }

  // Edits (KxWholeCVCurveEdits.cpp). Every edit answers Failure and changes nothing (no undo record)
  // when the curve cannot be built at t or the kernel refuses. MakeFirst, FitThroughPointAndTangent,
  // Extend, Close, Open, RefineCV and both Rebuilds replace every vertex by new light vertices of the
  // shape of time t; InsertCV adds one and keeps the others; RemoveCV, Reverse, SetDegree,
  // Reparameterize and AutoReparameterize keep the vertex objects.
  Kx::Status MakeFirst(int t, double u) override;
  // Failure also for a degree outside 1 .. MaximumDegree().
  Kx::Status SetDegree(int degree) override;
  Kx::Status FitThroughPointAndTangent(int t, double u, TqGePoint3d p, TqGeVector3d v) override;
  Kx::Status Extend(int t, double u, TqGePoint3d p) override;
  Kx::Status Close(int t) override;
  Kx::Status Open(int t) override;
  Kx::Status RefineCV(int t, double u) override;
  Kx::Status InsertCV(int t, double u) override;
  // Failure also for an index outside the list and when no vertex is over the minimum. The vertex
  // object is released unless it still stands at another position.
  Kx::Status RemoveCV(int i) override;
  Kx::Status Rebuild(int t, double d, Kx::Parameterization p) override;
  Kx::Status Rebuild(int t, int count, Kx::Parameterization p) override;
  // A value of p outside the three spacings changes no knots (still recorded and invalidated).
  Kx::Status Reparameterize(int t, Kx::Parameterization p) override;
  // Stores mode; when it changed and is not off, the knots are spaced by it at once.
  Kx::Status AutoReparameterize(int t, Kx::AutoReParam mode) override;
  // Reverses the template and the vertex order.
  Kx::Status Reverse() override;
  int CanReverse() override { return 1; }

  // --- Sharing vertices (the curve's side of the model's fuse and unfuse). ---

  // The number of positions holding cv.
  int CVUseCount(ReferenceTarget* cv);
  // Every position holding old gets replacement, which gets this curve as owner. Failure, nothing
  // changed, when replacement is not a control vertex of the curve's model or old is not used.
  Kx::Status FuseCV(ReferenceTarget* old, ReferenceTarget* replacement);
  // Every position holding cv gets a new light vertex of the position of cv at t. Failure when cv is
  // not used.
  Kx::Status UnFuseCV(int t, ReferenceTarget* cv);
  // The curve's side of deleting cv through the model: every position holding it is taken out as
  // RemoveCV takes one out, the other vertices kept. Refused (0, Failure with nothing changed) when
  // cv is not used or the kernel would not keep a curve of the vertices left.
  int CanDropCV(ReferenceTarget* cv) override;
  Kx::Status DropCV(ReferenceTarget* cv) override;

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The rebuild: every vertex's position at t into the template, the automatic knot spacing, and a
  // copy of the template (sharing its kernel data). Null and valid at t alone (valid narrowed to t:
  // this curve and what is built on it are asked again at any other time) while a vertex is missing.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  // A CV curve is free already: its own id.
  ReferenceTarget* MakeNonDependent(int t) override;
  // A vertex of the curve moved: the next rebuild may read just the vertices that told.
  void NoteVertexChanged(KxCV* cv) override;
  void Invalidate(int stopIfInvalid) override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  // Records undo, makes the transform when there is none, moves it, invalidates the light vertices
  // (they follow it) and the curve. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  // The transform's matrix at t; identity without one.
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  // Adds the free vertices (type 111): transforming the curve transforms the shared vertices too.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // The vertices go to alsoDelete (all are auto-created) and, those owned by this curve, to owned;
  // then the curve's own auto-created references.
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  // Every vertex and what it needs, then the curve's references.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  // Every vertex id through map (ids the map lacks stay), then the references.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;
  // The walk over CV curves joined end to end through shared end vertices.
  void CollectConnectedCurves(KxObjectIdSet& set) override;
  void RescaleWorldUnits(float f) override;

  // Animation tree: 0 the transform, i the vertex at position i - 1 while it shows itself.
  int SubAnimCount() override;
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  // --- Persistence (KxWholeCVCurveChunks.cpp). ---

  IOResult Save(ISave* isave) override;
  // A damaged chunk (template or grid) gives IOResultError and leaves the curve as it was; a grid
  // whose size differs from the template's count is cut or padded with empty entries.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;
  friend class PostLoad;

  // The liveness record beside each id (params/KxCVGridLinks.h).
  using Link = KxCVLink;
  using Entry = KxCVEntry;
  Entry EntryAt(int i) const;

  // Number of positions.
  int CVCount() const;
  ReferenceTarget* CVId(int i) const;
  // The vertex at position i when it is still a vertex of the curve's model; null otherwise. Only
  // pointers are compared: a vertex deleted meanwhile is never touched.
  KxCV* LiveCV(int i) const;
  KxCV* Resolve(const Entry& entry) const;
  // The vertex id when it is alive; a match found by persistent id is noted in link.
  KxCV* Resolve(ReferenceTarget* id, Link& link) const;
  // Sets position i to entry as it is.
  void SetEntry(int i, const Entry& entry);
  // Sets position i to id (known alive), noting its persistent id.
  void SetCVId(int i, ReferenceTarget* id);
  // Resizes the grid to n x 1 (new entries empty).
  void ResizeCVs(int n);
  // Notes the persistent ids of every entry (all known alive).
  void NotePersistentIds();

  using Frame = KxCVFrame;
  // The world position and weight of vertex i at t (valid narrowed); false when the vertex is missing.
  bool VertexAt(int i, int t, Interval& valid, Frame& frame, ZqControlVertex& value);
  // The rebuild's writing of position i's vertex at t into the template (when it moved since the last
  // write); false when the vertex is missing or the kernel refuses it.
  bool WriteVertex(int i, int t, Interval& valid, Frame& frame);
  // The rebuild's rarer steps, kept out of its way: the written values restarted from the template's n
  // vertices (every notice forgotten); every position written (false at the first that fails); the
  // answer of a build that failed at t.
  [[gnu::cold]] void RestartWritten(int n);
  [[gnu::cold]] bool WriteEveryVertex(int n, int t, Interval& valid, Frame& frame);
  [[gnu::cold]] ZqCurve* FailedBuild(int t, Interval& valid);
  // The positions holding the noticed vertices, into m_places; false when a notice names no position
  // (the whole grid is read then).
  bool NoticedPositions();
  // The kernel curve of the last build taken out of the template's sharing, to be made the template's
  // sharing copy again after the build; null when there is none or it is no longer the template's.
  std::unique_ptr<ZqCVCurve> TakeBackCurve();
  // Every notice forgotten, with the positions of the vertices: the grid changed.
  void ForgetNotices();
  // The template brought up to date at t (a rebuild when the cache is not valid at t); null when the
  // curve has no template.
  ZqCVCurve* TemplateAt(int t);
  // A copy of the curve of time t; null when the curve cannot be built at t.
  std::unique_ptr<ZqCVCurve> CopyAt(int t);
  // A copy of the template as it stands; null without one.
  std::unique_ptr<ZqCVCurve> TemplateCopy() const;
  // A template for a copy of this curve: it holds the same kernel curve until either template is
  // edited (the kernel then edits a copy of its own), so a model copy builds no kernel arrays. Null
  // without a template.
  std::unique_ptr<ZqCVCurve> TemplateShare() const;
  // Knots by an explicit spacing (Kx::Parameterization; other values change nothing) or by the
  // automatic mode (Kx::AutoReParam; off and other values change nothing). False when the kernel
  // refuses, the curve unchanged.
  static bool SpaceKnots(ZqCVCurve& curve, int parameterization);
  static bool SpaceKnotsByMode(ZqCVCurve& curve, int mode);
  // A new light vertex of the curve at the template's vertex i (world position); an empty entry
  // without memory.
  Entry NewVertex(const ZqCVCurve& from, int i);
  // Releases the vertex of entry through the model (deleted once it has no owner left); nothing when
  // it is no longer in the model.
  void Release(const Entry& entry);
  // Releases every vertex in use, once each.
  void ReleaseAll();
  // The tail of every edit that replaces all vertices: undo, the vertices released, edited becomes
  // the template and gets new light vertices, invalidation. Success.
  Kx::Status ReplaceAll(std::unique_ptr<ZqCVCurve> edited);
  // The tail of an edit that keeps the vertex objects: undo, edited becomes the template and entries
  // the grid (one per edited vertex), invalidation. Success.
  Kx::Status ReplaceKeeping(std::unique_ptr<ZqCVCurve> edited, const std::vector<Entry>& entries);
  // The template without every position holding cv, and the entries left; null when cv is not used or
  // the kernel refuses a removal.
  std::unique_ptr<ZqCVCurve> WithoutCV(ReferenceTarget* cv, std::vector<Entry>& kept) const;

  KxObjectId2dArray m_cvs{4, 4};
  // One per position; the lookups fill in what they learn.
  mutable std::vector<Link> m_links;
  std::unique_ptr<ZqCVCurve> m_template;
  // The vertex values the template holds as the rebuilds wrote them; empty when not known (a new
  // template), then read from the template once.
  std::vector<ZqControlVertex> m_written;
  // The vertices that told the curve they moved since the last rebuild, while they are all that moved;
  // forgotten at every change of the grid.
  KxVertexNotices m_notices;
  // Each vertex's position, made from the links at the first notice after a whole read; whether some
  // vertex stands at several positions (those are found by a scan).
  std::unordered_map<const KxCV*, int> m_positionOf;
  bool m_sharedVertex = false;
  std::vector<int> m_places;
  Kx::AutoReParam m_autoReParam = Kx::AutoReParamOff;
  KxTransform* m_transform = nullptr;
  PostLoad* m_postLoad = nullptr;
};
