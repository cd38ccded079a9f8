// KxSurface: the abstract base of every surface kind (type 400: IsKindOf(400) answers 1 for every
// surface). A kind supplies one thing, ComputeSurface: a new kernel surface for a time, built from its
// parents and parameters. The base does the rest:
//
// - The kernel surface is built lazily under the process-wide lock and cached over the validity
//   interval the build's inputs narrowed; a failed build is cached over its interval exactly like a
//   good one (null is answered there without building again). The reverse-normal flag of a build is
//   the kernel's own flip state XOR the user's flip-normal flag; the material id goes on with it.
// - Display caches: the mesh of one type (view, render, control net), the iso-line shape, and for
//   surfaces that cannot be built an error mesh and error outline from the kind's corner points. A
//   display change drops them and tells the dependents (KxMsgSurfaceDisplayChanged); a geometry
//   change empties the validity, and the next getter rebuilds.
// - Reference 0 is the surface's KxTextureChannelSet (a kind numbers its own references from
//   ReferenceSlotCount() of this level); the texture operations by channel number forward to it.
// - Own tessellation settings (surface view, render, displacement; curve view and render with two
//   locks) override the model's where present.
// - Flags: flip normal (geometry), show normals (display), has been trimmed (the hidden input of a
//   trimmed surface: not top level, no error display, out of connected-surface walks), material id.
//
// The file splits by concern: KxSurface.cpp (construction, copies, references, cache, queries, flags,
// messages, facades), KxSurfaceConversions.cpp (the kind conversions), KxSurfaceDisplay.cpp (meshes,
// iso-lines, error display), KxSurfaceSettings.cpp (tessellation settings), KxSurfaceTextures.cpp (the
// channel operations), KxSurfaceChunks.cpp (saved chunks, older layouts and their texture record, the undo
// snapshot).
//
// Saved data: the geometry chunks, then 1009 {7000 {int32 material id, flip normal, show normals, has
// been trimmed}; the surface settings chunks; the curve settings chunks}. Older files hold 1002 to 1008
// with a per-surface texture record that a post-load callback turns into a channel set.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KxCurveApprox.h"
#include "core/KxExport.h"
#include "core/KxGeometry.h"
#include "core/KxObjectIdSet.h"
#include "core/KxSurfaceApprox.h"
#include "geom/TqGePoint2d.h"
#include "geom/TqGePoint3d.h"
#include "surfaces/KxTextureChannel.h"

class KxBounds;
class KxLegacyTextureRecord;
class KxSurfacePostLoad;
class KxTextureChannelSet;
class KxUISurfaceTextures;
class PolyShape;
class TessApprox;
class ZqMesh;
class ZqSurface;

// The kind of mesh asked of a surface: viewport, renderer or control net. Any other value yields none.
enum KxMeshType : int32_t { KxMeshView = 1, KxMeshRender = 2, KxMeshControlNet = 3 };

constexpr unsigned short kKxSurfaceChunk = 1009;
constexpr unsigned short kKxSurfaceFlagsChunk = 7000;
// Facade code of the texture facade.
constexpr int kKxSurfaceTexturesFacade = 420;

class KX_API KxSurface : public KxGeometry {
  KX_RUNTIME_TYPE(KxSurface, KxGeometry, Kx::KxSurfaceType)

 public:
  // Loading form: no channel set (reference 0 comes back with the file), nothing cached, material 1.
  KxSurface();
  // Registers with model under type, makes a new channel set as reference 0 with channel 0's
  // coordinates on; no own settings (curve locks 1), flags 0, material 1.
  KxSurface(KxModel* model, Kx::Types type);
  // The geometry copy; caches empty; channel-set pointer (unlinked, shared until the model's copy
  // re-targets it), flags, material id and the legacy record pointer copied; settings deep-copied.
  KxSurface(const KxSurface& other);
  KxSurface& operator=(const KxSurface&) = delete;
  // Frees the caches, the texture facade and the settings.
  ~KxSurface() override;

  // The member copy of every kind's assignment: the geometry part first when deep is non-zero, then
  // what the copy constructor copies; caches empty, texture facade dropped.
  void AssignFrom(const KxSurface& source, int deep);
  // The user-visible properties of src: a copy of src's channel set made in this surface's model
  // becomes reference 0 (the previous set is deleted through the model); flip normal, show normals
  // and material id. No undo record, no invalidation (for surfaces just made).
  void CopySurfaceProperties(KxSurface* src);

  // --- Virtual protocol, in slot order after KxGeometry's. ---

  // Frees the kernel surface and every display cache; the next request at any time builds again (a
  // new kernel surface: none is kept aside). The validity interval stays, so a change of a parent
  // still reaches the dependents.
  virtual void ClearCaches();
  // The kernel surface at t, owned by the surface: the cache when t lies in the validity interval,
  // else a new build (under the process-wide lock). valid is narrowed by the interval the result
  // holds for, whether it is a surface or null. Null when the surface cannot be built at t.
  virtual ZqSurface* GetSurface(int t, Interval& valid);
  // The untrimmed surface at the bottom of a trim chain; this for every other surface.
  virtual KxSurface* WholeSurface();
  // The conversions into another kind of the surface's shape at t (KxSurfaceConversions.cpp); each
  // answers the id of the new surface, which takes the replaced surface's name, persistent id, owners
  // and references, or null with nothing made or replaced.
  //
  // A fit-point surface through samples of WholeSurface() (the untrimmed root), replacing it, so a trim
  // chain follows: the grid the kernel finds within tolerance of it (null when the kernel finds none) ...
  virtual ReferenceTarget* ConvertToPointSurf(int t, float tolerance);
  // ... or nU x nV samples evenly over its parameter box, both ends included (null for counts below 2).
  virtual ReferenceTarget* ConvertToPointSurf(int t, int nU, int nV);
  // A U-loft through count iso-curves of this surface at constant u (direction 1, each curve reversed)
  // or v (direction 2), CV curves or with fitPoints fit-point curves, replacing WholeSurface(). Null for
  // a count below 2, another direction or an iso-curve the kernel cannot give. deleteInputs deletes
  // this surface's input curves afterwards.
  virtual ReferenceTarget* ConvertToULoft(int t, int count, int direction, int deleteInputs, int fitPoints);
  // A UV-loft of this surface's shape (the forms of KxModel::MakeUVLoft, the flip-normal flag as
  // copied), replacing WholeSurface(); deleteInputs deletes WholeSurface()'s input curves afterwards.
  virtual ReferenceTarget* ConvertToUVLoft(int t, int uCount, int vCount, int deleteInputs, int fitPoints,
                                           int pointsBetween, int sharedGrid);
  // The common end of a conversion, called on the new surface just made of a shape: from's name and
  // surface properties, the input curves of inputs taken (null: none), replaced giving way to this
  // surface (KxModel::ReplaceObject at t), then every taken curve deleted through the model at
  // deleteAt. This surface's id; null, and this surface deleted again, when the model refuses the
  // replacement.
  ReferenceTarget* TakePlaceOf(int t, KxSurface* from, KxSurface* inputs, KxSurface* replaced, int deleteAt);
  virtual int MaterialId();
  // Undo record, store, display invalidation. Ids below 1 are refused (no change).
  virtual void SetMaterialId(int id);
  // The ids of the curves the surface is built from; empty at this level.
  virtual KxObjectIdSet InputCurveSet();
  // The kind's build: a new kernel surface at t (the caller owns it), or null. It narrows valid by
  // everything it read, also when it gives null: the result is cached over that interval.
  virtual ZqSurface* ComputeSurface(int t, Interval& valid) = 0;
  // New display output (the surface caches it); null when none can be made.
  virtual ZqMesh* ComputeMesh(int t, KxMeshType type);
  virtual ZqMesh* ComputeErrorMesh(int t);
  virtual PolyShape* ComputeIsoLinePolyShape(int t);
  virtual PolyShape* ComputeErrorIsoLinePolyShape(int t);
  // Four corner points in boundary order, for error display where the surface cannot be built. 0 and
  // none at this level.
  virtual int GetCornerPoints(int t, TqGePoint3d& p1, TqGePoint3d& p2, TqGePoint3d& p3, TqGePoint3d& p4);

  // --- Geometry and parameter queries. ---

  // u, v := closed bounds over the kernel surface's parameter box at t. Failure, untouched, without one.
  Kx::Status GetBounds(int t, KxBounds& u, KxBounds& v);
  // The parameter box at t of WholeSurface() for trimmed kinds (414, 419), else of this surface; all
  // four 1.0 without a kernel surface.
  void GetUntrimmedParameterRange(int t, double& uLo, double& uHi, double& vLo, double& vHi);
  // Drops the cached box when a build changes the geometry (also used by kinds that edit in place).
  using KxGeometry::ClearBoundingBox;

  // --- Display caches (the surface owns what they return). ---

  // The cached mesh of that type at t, built when missing; null when none can be built.
  ZqMesh* GetMesh(int t, KxMeshType type);
  // The cached display mesh, without building; null when none.
  ZqMesh* GetCachedMesh() const { return m_mesh; }
  KxMeshType CachedMeshType() const { return m_meshType; }
  PolyShape* GetIsoLinePolyShape(int t);
  // Null for a surface that has been trimmed.
  ZqMesh* GetErrorMesh(int t);
  PolyShape* GetErrorIsoLinePolyShape(int t);
  // Brings the cached kernel surface at t up to date with the material id and the texture channels.
  void FillCachedSurfaceWithTextures(int t);
  // A new iso-line shape of g with the iso-line counts of settings (null: the built-in view preset);
  // null for a null surface. The flag has no effect.
  static PolyShape* GetIsoLines(ZqSurface* g, const TessApprox* settings, int flag);
  static PolyShape* GetIsoLines(ZqSurface* g, TessApprox& settings, int flag) {
    return GetIsoLines(g, &settings, flag);
  }

  // --- Flags and material. ---

  int FlipNormal() const { return m_flipNormal; }
  // Undo record, store, geometry invalidation (the reverse flag is set at build time).
  void SetFlipNormal(int flip);
  int ShowNormals() const { return m_showNormals; }
  // Undo record, store, display invalidation.
  void SetShowNormals(int show);
  int HasBeenTrimmed() const { return m_hasBeenTrimmed; }
  // Undo record, store, geometry invalidation.
  void SetHasBeenTrimmed(int trimmed);
  int HasTrims() const { return 0; }

  // --- Tessellation settings (KxSurfaceSettings.cpp). ---

  // The surface's own record of type (0 to 4), null when it has none (no model fallback here).
  TessApprox* GetTess(KxApproxType type) const;
  // 1 when the surface has its own record of type, else 0.
  int TessLocked(KxApproxType type) const;
  // Undo record, own record of type := settings (made when missing), display invalidation.
  void SetTess(const TessApprox& settings, KxApproxType type);
  // Undo record, own record of type deleted, geometry invalidation (also without a record).
  void ClearTess(KxApproxType type);
  // Undo record, own view record := the surface-view preset, display invalidation. Failure, nothing
  // changed, for a preset outside 0 to 2.
  Kx::Status SetViewPreset(KxTessellationPreset preset);
  // The same for the render and displacement records.
  Kx::Status SetRendPreset(KxTessellationPreset preset);
  int GetLockViewCurveTess() const { return m_curveApprox.ViewLock(); }
  int GetLockRendCurveTess() const { return m_curveApprox.RenderLock(); }
  // Undo record, store, display invalidation.
  void SetLockViewCurveTess(int lock);
  void SetLockRendCurveTess(int lock);
  const KxSurfaceApprox& SurfaceSettings() const { return m_surfaceApprox; }
  const KxCurveApprox& CurveSettings() const { return m_curveApprox; }

  // --- Texture channels by number (KxSurfaceTextures.cpp). Setters record the surface's undo and end
  // with its display invalidation; getters change nothing (a missing channel answers the defaults). ---

  KxTextureChannelSet* TextureChannelSet() const { return m_channels; }
  KxTextureChannel* GetTextureChannel(int channel) const;
  Kx::Status SetTextureChannel(KxTextureChannel* channel);
  int NumTextureChannels() const;
  // Entry i of the set's list; the host table's range exception outside it.
  KxTextureChannel* GetTextureChannelByIndex(int i) const;
  int TextureCoordinates(int channel) const;
  void SetTextureCoordinates(int on, int channel);
  void UnsetTextureCoordinates(int channel);
  // Without the surface's undo record and invalidation.
  void SetTextureCoordinatesNoInvalidate(int on, int channel);
  void UnsetTextureCoordinatesNoInvalidate(int channel);
  // Failure for a vertex index outside 0 to 3 or a negative channel.
  Kx::Status SetTextureVertex(int i, float u, float v, int channel);
  Kx::Status GetTextureVertex(int i, float& u, float& v, int channel) const;
  void SetTextureUTile(int t, float value, int channel);
  void SetTextureVTile(int t, float value, int channel);
  void SetTextureUOffset(int t, float value, int channel);
  void SetTextureVOffset(int t, float value, int channel);
  void SetTextureAngle(int t, float value, int channel);
  float TextureUTile(int t, int channel) const;
  float TextureVTile(int t, int channel) const;
  float TextureUOffset(int t, int channel) const;
  float TextureVOffset(int t, int channel) const;
  float TextureAngle(int t, int channel) const;
  ReferenceTarget* GetUTileId(int channel) const;
  ReferenceTarget* GetVTileId(int channel) const;
  ReferenceTarget* GetUOffsetId(int channel) const;
  ReferenceTarget* GetVOffsetId(int channel) const;
  ReferenceTarget* GetAngleId(int channel) const;
  int UseTextureSurface(int channel) const;
  void SetUseTextureSurface(int use, int channel);
  KxNamedObject* TextureSurface(int channel) const;
  // Declared for the texture surface kinds: null (0) and nothing changed until they exist.
  KxNamedObject* CreateTextureSurface(int channel, ZqSurface* surface);
  KxNamedObject* CreateDependentTextureSurface(int channel, KxSurface* source);
  Kx::Status ConvertToUserDefinedTextureSurface(int t, int channel);

  // --- Legacy texture record (KxSurfaceChunks.cpp). ---

  // The record an older chunk attached, until its post-load callback ran; null otherwise.
  KxLegacyTextureRecord* LegacyTextureRecord() const { return m_legacy.get(); }

  // Whether a kernel surface is held (tests of the cache, clients that poll).
  bool HasCachedSurface() const { return m_surface != nullptr; }
  // The number of kernel surface builds so far: a caller holding the surface of one build tells by it
  // whether another build has taken its place (the same object may come back up to date in place).
  uint32_t SurfaceBuilds() const { return m_builds; }

  // --- Overrides. ---

  // 1 (12 while a legacy texture record is attached).
  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  IOResult Save(ISave* isave) override;
  // The geometry chunks, then the chunk of this level (1009, or 1002 to 1008; other ids skipped). A
  // short or damaged chunk fails; the fields keep what they had.
  IOResult Load(ILoad* iload) override;
  // The geometry state when callBase is set, then the four flags and both settings records.
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;
  void DisplayChanged() override;
  // Unless about to be deleted itself: MakeNonDependent(t).
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;
  // Visit mark, then the walk to the dependents when this surface's id is in the set; a surface that
  // has been trimmed leaves the set again.
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  // Adds this surface's id.
  void CollectTextureUsers(KxObjectIdSet& set) override;
  // The geometry invalidation; the caches are emptied by the next getter.
  void Invalidate(int stopIfInvalid) override;
  // Frees the display caches, the named-object display invalidation, then KxMsgSurfaceDisplayChanged.
  void InvalidateDisplay() override;
  void UpdateGeometryCache(int t) override;
  int IsTopLevel() override;
  // Replaces the surface by a free CV surface of its shape at t (with its name and surface properties)
  // and answers the new surface's id. Null, the surface kept, when it has no shape at t or is about to
  // be deleted.
  ReferenceTarget* MakeNonDependent(int t) override;
  // 0: the surface facade (cached); 420: the texture facade (own field); other codes null.
  KxUIObject* UIObject(int which) override;
  // The box of the kernel surface's control vertices at t; else (unless trimmed) the error mesh's.
  Box3* GenerateBoundingBox(int t) override;

 protected:
  // Whether the kernel surface (or a null result) of the build for t is held.
  bool CachedAt(int t) const { return HoldsCacheAt(t); }
  // Inside ComputeSurface: the kernel surface of this surface's previous build, which the cache has
  // dropped as out of date, for a kind that brings it up to date in place instead of making a new one
  // (null when there is none: the first build, or the caches were cleared since). Nothing else holds
  // it: meshes, iso-lines and dependents' builds copy what they read, undo records hold no kernel
  // surfaces. Its display properties are those the last display put on it.
  std::unique_ptr<ZqSurface> TakeLastSurface();
  // The settings record a mesh of type puts on the kernel surface (own, else the model's).
  const TessApprox* SurfaceSettingsFor(KxMeshType type) const;
  // 1 when candidate is this surface or depends on it through its references: taking it as an input
  // would make the surface its own parent (its build would recurse without end).
  int WouldDependOnItself(ReferenceTarget* candidate);
  // The input setters' pattern: Failure, nothing changed, for an input that depends on this surface;
  // else undo record, reference slot := input (null included), geometry invalidation, Success.
  Kx::Status SetInputReference(int slot, ReferenceTarget* input);
  // The channels that texture the kernel surface and meshes at t: the surface's own. A proxy shows
  // another surface's.
  virtual KxTextureChannelSet* DisplayChannels(int t);

 private:
  friend class KxSurfacePostLoad;

  void FreeDisplayCaches();
  // The caches are out of date at the time asked: ClearCaches, except that the kernel surface is kept
  // aside until the next build (TakeLastSurface).
  void DropStaleCaches();
  // GetMesh's first step: drops the caches that are out of date for a mesh of type at t (the channels
  // changed, the build is not for t, another type is held), the mesh's storage kept in m_spareMesh.
  void DropMeshOutOfDate(int t, KxMeshType type);
  // The control-net mesh of g (type 3).
  ZqMesh* ComputeControlNet(const ZqSurface& g) const;
  // Puts the settings of a mesh of type on g.
  void PutMeshSettings(ZqSurface& g, KxMeshType type) const;
  // Writes or reads the four flags.
  IOResult SaveFlags(ISave* isave) const;
  IOResult LoadFlags(ILoad* iload, int32_t (&flags)[4]) const;
  // Reads one settings level (the surface record's chunks, then the curve record's) from the chunks
  // of the current level, split by position.
  IOResult LoadSettingsLevel(ILoad* iload, KxSurfaceApprox& surface, KxCurveApprox& curve) const;
  // Reads the surface settings from the sub-chunks of the next chunk (the 1007 layout's second and
  // third chunks).
  IOResult LoadOlderLayout(ILoad* iload, unsigned short id);
  // Sets the record's and the surface's fields from the raw data of an older chunk.
  IOResult LoadLegacyRaw(ILoad* iload, unsigned short id, KxLegacyTextureRecord& record, int32_t (&flags)[4]);
  // The post-load step of an older chunk: references moved, the record turned into a channel set.
  void ConvertLegacyRecord(int version);

  ZqSurface* m_surface = nullptr;
  // The kernel surface of the previous build, out of date, until the next build has run.
  std::unique_ptr<ZqSurface> m_lastSurface;
  uint32_t m_builds = 0;
  ZqMesh* m_mesh = nullptr;
  // Inside GetMesh: the mesh just dropped as out of date, whose storage the new one is built in.
  std::unique_ptr<ZqMesh> m_spareMesh;
  // Set while GetMesh drops out-of-date caches: the mesh goes to m_spareMesh instead of being freed.
  bool m_keepMeshStorage = false;
  KxMeshType m_meshType = static_cast<KxMeshType>(0);
  PolyShape* m_isoLines = nullptr;
  ZqMesh* m_errorMesh = nullptr;
  PolyShape* m_errorOutline = nullptr;
  int32_t m_materialId = 1;
  KxTextureChannelSet* m_channels = nullptr;
  std::unique_ptr<KxLegacyTextureRecord> m_legacy;
  KxSurfaceApprox m_surfaceApprox;
  KxCurveApprox m_curveApprox;
  int32_t m_flipNormal = 0;
  int32_t m_showNormals = 0;
  int32_t m_hasBeenTrimmed = 0;
  KxUISurfaceTextures* m_texturesFacade = nullptr;
  // Set while ComputeSurface runs: a request from inside its own build (a reference cycle) is refused.
  bool m_computing = false;
  // The post-load callback queued by an older chunk, until it ran.
  KxSurfacePostLoad* m_postLoad = nullptr;
};
