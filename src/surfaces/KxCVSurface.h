// KxCVSurface (type 421): the free NURBS surface, defined by a grid of control vertices that are model
// objects of their own, by a NurbsSurfaceData record (counts, orders, knots, periodicity) and by an own
// transform. Every other surface becomes one when it is made free; users edit it by hand.
//
// The vertices are not referenced: their ids sit in an nU x nV grid (element (i, j), i along U, at flat
// index i + j * nU) and each vertex lists the surface as its owner, invalidating it when it moves. The
// light vertices the surface makes live in the frame of its transform. With every id the surface notes
// the vertex's persistent id, so that a vertex deleted behind its back is never touched: the surface
// cannot be built (a null build, cached like a good one) until the vertex is back or replaced.
//
// Edits (KxCVSurfaceEdits.cpp) run the kernel on a copy and change the surface only when the kernel
// succeeds, recording undo then; a refused edit changes nothing and records nothing. Which vertex
// objects survive depends on the edit: degree changes keep all, row or column insertion and removal keep
// the others, every other edit replaces all of them by new light vertices (fusions are dropped).
//
// Chunks (after the surface's): 6061 {record 3000; grid 1234; 7000 {int32 AutoReParam}}, older files
// 6060 {record; grid}. Undo snapshot: int32 mode, the record, the grid, the vertices' persistent ids.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/KxExport.h"
#include "core/KxObjectId2dArray.h"
#include "geom/TqGePoint2d.h"
#include "params/KxCV.h"
#include "params/KxCVGridLinks.h"
#include "surfaces/KxSurface.h"
#include "surfaces/NurbsSurfaceData.h"

class KxTransform;
class ZqCVSurface;

constexpr unsigned short kKxCVSurfaceChunk = 6061;
constexpr unsigned short kKxCVSurfaceOlderChunk = 6060;
constexpr unsigned short kKxCVSurfaceModeChunk = 7000;

class KX_API KxCVSurface : public KxSurface, public KxCVGridOwner {
  KX_RUNTIME_TYPE(KxCVSurface, KxSurface, Kx::KxCVSurfaceType)

 public:
  // Loading form: an empty 4 x 4 grid, no record, no transform, mode off; no registration.
  KxCVSurface();
  // Registers with model under 421 and takes surface's shape: one new light vertex per control vertex
  // of surface as a kernel CV surface, and a new identity transform. surface is only read. A surface
  // the kernel cannot convert gives an empty record and grid (the surface then has no shape).
  KxCVSurface(KxModel* model, const ZqSurface& surface);
  // The surface part, mode, the same transform, a copy of the record and the same vertex ids.
  KxCVSurface(const KxCVSurface& other);
  KxCVSurface& operator=(const KxCVSurface& other);
  ~KxCVSurface() override;
  // With deep also the surface part; then mode, transform, record and grid.
  void AssignFrom(const KxCVSurface& source, int deep);

  // --- Read access. ---

  Kx::Status GetCVArray(KxObjectId2dArray& out) const;
  const KxObjectId2dArray& GetCVArray() const override { return m_cvs; }
  ReferenceTarget* GetTransformId() const override;
  const NurbsSurfaceData* Record() const { return m_record.get(); }
  int NumU() const { return m_record != nullptr ? m_record->NumU() : 0; }
  int NumV() const { return m_record != nullptr ? m_record->NumV() : 0; }
  // nU x nV.
  int EditableCVCount() const;
  // The id of editable vertex k = i * nV + j (U outer); null outside the grid.
  ReferenceTarget* EditableCVId(int k) const;
  // Its position at t; the origin outside the grid or for a missing vertex.
  TqGePoint3d EditableCVPoint(int t, int k);
  // The id at (i, j); null outside the grid.
  ReferenceTarget* CVIdAt(int i, int j) const;
  int IsClosedInU() const { return m_record != nullptr ? m_record->PeriodicU() : 0; }
  int IsClosedInV() const { return m_record != nullptr ? m_record->PeriodicV() : 0; }
  Kx::AutoReParam AutoReparameterize() const { return m_autoReParam; }
  int MinimumDegreeInU() const { return 2; }
  int MinimumDegreeInV() const { return 2; }
  int MaximumDegreeInU() const { return NumU() - 1; }
  int MaximumDegreeInV() const { return NumV() - 1; }

  // --- Edits (KxCVSurfaceEdits.cpp). Each answers Failure, with nothing changed and no undo record,
  // when the surface cannot be built at the time it works on or the kernel refuses. ---

  // Failure also for a degree below the minimum or above nU - 1 (nV - 1); keeps every vertex object.
  Kx::Status SetDegreeInU(int degree);
  Kx::Status SetDegreeInV(int degree);
  // Inserts the knot u (v) into the surface of time t, keeping its shape; every vertex is replaced.
  Kx::Status RefineUCV(int t, double u);
  Kx::Status RefineVCV(int t, double v);
  // Adds one row (column) near u (v); the old vertex objects keep their places.
  Kx::Status InsertUCV(int t, double u);
  Kx::Status InsertVCV(int t, double v);
  // Removes row i (column j); its vertices are released unless still used elsewhere in the grid.
  Kx::Status RemoveUCV(int i);
  Kx::Status RemoveVCV(int j);
  // Refits the surface of time t with exactly nU x nV vertices, or within distance value, then spaces
  // the knots by p; every vertex is replaced.
  Kx::Status Rebuild(int t, int nU, int nV, Kx::Parameterization p);
  Kx::Status Rebuild(int t, double value, Kx::Parameterization p);
  // Spaces the knots of the surface of time t by p (other values change no knots); every vertex is
  // replaced.
  Kx::Status Reparameterize(int t, Kx::Parameterization p);
  // Stores mode; when it changed and is not off the knots are spaced by it at once (all vertices
  // replaced). Every later build spaces them again.
  Kx::Status AutoReparameterize(int t, Kx::AutoReParam mode);
  // Closes or opens U (V); Success at once when it already is. Every vertex is replaced.
  Kx::Status SetClosedInU(int closed);
  Kx::Status SetClosedInV(int closed);
  // Extends the surface of time t by distance across the edge of its parameter box nearest uv. Failure
  // also for a distance that is not finite or beyond the largest coordinate.
  Kx::Status Extend(int t, TqGePoint2d uv, double distance);

  // Rows (columns) that may still be removed: nU - order in U, never below 0.
  int CVsOverUMinimum() const;
  int CVsOverVMinimum() const;
  // The number of grid positions holding cv.
  int CVUseCount(ReferenceTarget* cv) const;
  // Every position holding old gets replacement, which gets this surface as owner. Failure, nothing
  // changed, when replacement is not a control vertex of the model or old is not used.
  Kx::Status FuseCV(ReferenceTarget* old, ReferenceTarget* replacement);
  // Every position holding cv gets a new light vertex at its place at t. Failure when cv is not used
  // or the surface cannot be built at t.
  Kx::Status UnFuseCV(int t, ReferenceTarget* cv);
  // Whether every vertex of edge (0 row 0, 1 row nU - 1, 2 column 0, 3 column nV - 1; other numbers
  // the vertex (0, 0)) is shared with the surface other.
  int EdgeSharedWith(ReferenceTarget* other, int edge);

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The record built with every vertex's place at t, its knots spaced by the mode (the record follows);
  // null while a vertex is missing or when the kernel refuses (valid narrowed by what was read).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // A vertex's notice that it changed: while the last build read only still light vertices, the next
  // build re-reads the vertices that gave notice and no other. Any other invalidation makes it read
  // every vertex again.
  void NoteVertexChanged(KxCV* cv) override;
  void Invalidate(int stopIfInvalid) override;
  // Free already: its own id.
  ReferenceTarget* MakeNonDependent(int t) override;
  void DependentBeingDeleted(int, ReferenceTarget*) override {}
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  // Kind 0: the CV-surface facade; other kinds as every surface.
  KxUIObject* UIObject(int which) override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  // Records undo, makes the transform when there is none, moves it, invalidates the light vertices
  // (they follow it) and the surface. Success.
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;
  void RebaseParentFrame(const TqGeMatrix3d& oldParent, const TqGeMatrix3d& newParent) override;
  void RescaleWorldUnits(float f) override;
  // The free vertices (type 111): transforming the surface transforms shared vertices too.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override;
  // Every vertex id through map (an id the map lacks becomes null), then the references.
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override;

  // Animation tree: the surface's references, then the vertex at flat index m while it shows itself.
  int SubAnimCount() override;
  Animatable* SubAnimAt(int i) override;
  WStr SubAnimName(int i) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  // --- Persistence (KxCVSurfaceChunks.cpp). ---

  IOResult Save(ISave* isave) override;
  // A damaged record or grid gives IOResultError and leaves the surface as it was.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;
  friend class PostLoad;

  using Link = KxCVLink;
  using Entry = KxCVEntry;
  using Frame = KxCVFrame;

  int Count() const { return m_cvs.Ids().Count(); }
  ReferenceTarget* IdAt(int k) const;
  Entry EntryAt(int k) const;
  // The vertex at flat index k while it is a vertex of the model; null otherwise.
  KxCV* LiveCV(int k) const;
  KxCV* Resolve(ReferenceTarget* id, Link& link) const;
  void SetEntry(int k, const Entry& entry);
  void SetCVId(int k, ReferenceTarget* id);
  // Grid and links sized nU x nV (entries cleared).
  void ResizeGrid(int nU, int nV);
  void NotePersistentIds();
  Entry NewVertex(const ZqControlVertex& value);

  bool VertexAt(int k, int t, Interval& valid, Frame& frame, ZqControlVertex& value);
  // Writes the vertices of time t that moved since the last build into the template: 1 done, 0 when
  // the template is not current for the record (or the kernel refused a vertex), -1 when a vertex is
  // missing. Reads the vertices that gave notice when they are known to be all that changed, else
  // every vertex.
  int WriteMovedVertices(int t, Interval& valid);
  int WriteNoticedVertices(int t, Interval& valid);
  // Writes the value of the vertex at flat index k when it differs from the template's: as above.
  int WriteVertex(int k, int t, Interval& valid, Frame& frame);
  // From now on every vertex is read at the next build.
  void ForgetNotices();
  // A new template from the record and every vertex of time t: 1, 0 when the kernel refuses, -1 when
  // a vertex is missing.
  int BuildTemplate(int t, Interval& valid);
  // The template back from the cache (the result of the previous build) when the cache kept it.
  void TakeBackTemplate();

  // A copy of the surface of time t; null when it cannot be built.
  std::unique_ptr<ZqCVSurface> CopyAt(int t);
  static bool SpaceKnots(ZqCVSurface& s, int parameterization);
  static bool SpaceKnotsByMode(ZqCVSurface& s, int mode);
  void Release(const Entry& entry);
  void ReleaseAll();
  // The full rebuild: every vertex released, record and grid from s with new light vertices.
  void RebuildFromKernelSurface(const ZqCVSurface& s);
  // Undo, then the full rebuild and invalidation. Success.
  Kx::Status ReplaceAll(const ZqCVSurface& edited);
  Kx::Status SetDegree(bool inU, int degree);
  Kx::Status InsertLine(bool inU, int t, double at);
  Kx::Status RemoveLine(bool inU, int index);
  Kx::Status SetClosed(bool inU, int closed);

  KxObjectId2dArray m_cvs{4, 4};
  mutable std::vector<Link> m_links;
  std::unique_ptr<NurbsSurfaceData> m_record;
  // The kernel surface of the last build, to write only the vertices that moved into it, with the
  // definition it was built from and the vertex values it holds; dropped when the definition changes.
  // A build gives it out as its result: it is here again only after the next build took it back from
  // the cache (TakeBackTemplate), and is made anew when the cache let it go meanwhile. Its geometry
  // revision when given out tells whether anyone changed it in between.
  std::unique_ptr<ZqCVSurface> m_template;
  uint64_t m_templateRevision = 0;
  NurbsSurfaceData m_templateRecord;
  std::vector<ZqControlVertex> m_written;
  // The vertices that gave notice since the last build, held while the last build read only still
  // light vertices; the flat grid index of each vertex, made when first needed while they hold.
  KxVertexNotices m_notices;
  std::unordered_map<const KxCV*, int> m_indexOf;
  // The grid places of the noticed vertices, kept between rebuilds for its storage.
  std::vector<int> m_places;
  KxTransform* m_transform = nullptr;
  Kx::AutoReParam m_autoReParam = Kx::AutoReParamOff;
  PostLoad* m_postLoad = nullptr;
};
