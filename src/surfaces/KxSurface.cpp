// KxSurface: construction and copies, the references (the channel set, or the legacy record's twelve
// slots), the cached kernel surface behind the process-wide lock, the parameter queries, the flags and
// the material id, the messages, the facades and the bounding box. Meshes and display output are in
// KxSurfaceDisplay.cpp, settings in KxSurfaceSettings.cpp, channel operations in KxSurfaceTextures.cpp,
// chunks and snapshots in KxSurfaceChunks.cpp.
#include "surfaces/KxSurface.h"

#include <mutex>
#include <new>

#include "core/Kx.h"
#include "core/KxLibraryEntry.h"
#include "core/KxModel.h"
#include "geom/TqGePoint2d.h"
#include "host/PolyShape.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSurface.h"
#include "params/KxBounds.h"
#include "surfaces/KxLegacyTextureRecord.h"
#include "surfaces/KxSurfacePostLoad.h"
#include "surfaces/KxTextureChannelSet.h"
#include "ui/KxUISurface.h"
#include "ui/KxUISurfaceTextures.h"

namespace {

// Clears a flag on every way out of a scope.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~FlagScope() { m_flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& m_flag;
};

}  // namespace

KxSurface::KxSurface() = default;

KxSurface::KxSurface(KxModel* model, Kx::Types type) : KxGeometry(model, type) {
  auto* set = new KxTextureChannelSet(model);
  ReplaceReferenceAndNotify(0, set->ObjectId());
  set->SetTextureCoordinates(1, 0);
}

KxSurface::KxSurface(const KxSurface& other)
    : KxGeometry(other),
      m_materialId(other.m_materialId),
      m_channels(other.m_channels),
      m_surfaceApprox(other.m_surfaceApprox),
      m_curveApprox(other.m_curveApprox),
      m_flipNormal(other.m_flipNormal),
      m_showNormals(other.m_showNormals),
      m_hasBeenTrimmed(other.m_hasBeenTrimmed) {}
// The legacy record is owned by the surface that loaded it: a copy made before its callback ran has
// none (two owners would free it twice).

KxSurface::~KxSurface() {
  // A callback still queued must not reach this surface.
  if (m_postLoad != nullptr) m_postLoad->Forget();
  delete m_surface;
  m_surface = nullptr;
  FreeDisplayCaches();
  delete m_texturesFacade;
  m_texturesFacade = nullptr;
}

void KxSurface::AssignFrom(const KxSurface& source, int deep) {
  if (deep != 0) KxGeometry::AssignFrom(source, TRUE);
  ClearCaches();
  m_materialId = source.m_materialId;
  m_channels = source.m_channels;
  m_surfaceApprox = source.m_surfaceApprox;
  m_curveApprox = source.m_curveApprox;
  m_flipNormal = source.m_flipNormal;
  m_showNormals = source.m_showNormals;
  m_hasBeenTrimmed = source.m_hasBeenTrimmed;
  delete m_texturesFacade;
  m_texturesFacade = nullptr;
}

void KxSurface::CopySurfaceProperties(KxSurface* src) {
  if (src == nullptr || src == this) return;
  KxTextureChannelSet* old = m_channels;
  if (src->m_channels != nullptr) {
    KxTextureChannelSet* copy = src->m_channels->CopyToModel(Model());
    if (copy != nullptr) ReplaceReferenceAndNotify(0, copy->ObjectId());
  }
  if (old != nullptr && old != m_channels && Model() != nullptr) {
    Model()->DeleteObject(0, old->ObjectId(), nullptr, 1);
  }
  m_flipNormal = src->m_flipNormal;
  m_showNormals = src->m_showNormals;
  m_materialId = src->m_materialId;
}

// --- Cache. ---

void KxSurface::FreeDisplayCaches() {
  if (m_keepMeshStorage && m_mesh != nullptr)
    m_spareMesh.reset(m_mesh);
  else
    delete m_mesh;
  m_mesh = nullptr;
  delete m_isoLines;
  m_isoLines = nullptr;
  delete m_errorMesh;
  m_errorMesh = nullptr;
  delete m_errorOutline;
  m_errorOutline = nullptr;
}

void KxSurface::ClearCaches() {
  delete m_surface;
  m_surface = nullptr;
  m_lastSurface.reset();
  FreeDisplayCaches();
  MarkCacheDropped();
}

std::unique_ptr<ZqSurface> KxSurface::TakeLastSurface() { return std::move(m_lastSurface); }

void KxSurface::DropStaleCaches() {
  std::unique_ptr<ZqSurface> last(m_surface != nullptr ? m_surface : m_lastSurface.release());
  m_surface = nullptr;
  ClearCaches();
  m_lastSurface = std::move(last);
}

void KxSurface::DropMeshOutOfDate(int t, KxMeshType type) {
  // A mesh dropped here lends its storage to the one built in its place: the tessellation rewrites all
  // of it, and memory the last build wrote is still close at hand. The surface owns its meshes (what
  // GetMesh answered holds until the next change), so nobody else reads it.
  FlagScope keep(m_keepMeshStorage);
  KxTextureChannelSet* channels = DisplayChannels(t);
  if (channels != nullptr && !channels->ValidityInterval(t).InInterval(t)) InvalidateDisplay();
  if (!CachedAt(t)) DropStaleCaches();
  if (m_meshType != type) InvalidateDisplay();
}

ZqSurface* KxSurface::GetSurface(int t, Interval& valid) {
  std::lock_guard<std::recursive_mutex> lock(KxProcessLock());
  if (CachedAt(t)) {
    valid &= ValidityInterval();
    return m_surface;
  }
  // A cycle of references (a damaged file) would recurse here without end; the refusal holds for
  // this instant only.
  if (m_computing) {
    valid &= Interval(t, t);
    return nullptr;
  }
  DropStaleCaches();
  Interval built = InfiniteTimeInterval;
  {
    FlagScope computing(m_computing);
    m_surface = ComputeSurface(t, built);
  }
  ++m_builds;
  // What the kind did not take back is out of date for good.
  m_lastSurface.reset();
  // A build whose inputs said nothing about t (a kind that narrowed to an interval without it) holds
  // for this instant only, so it is never answered at times it was not made for.
  if (!built.InInterval(t)) built = Interval(t, t);
  SetValidity(built);
  MarkCacheHeld();
  valid &= built;
  ClearBoundingBox();
  if (m_surface != nullptr) {
    m_surface->SetMaterialId(MaterialId());
    m_surface->SetReverseNormal(m_surface->FlipNormalState() != (m_flipNormal != 0));
  }
  return m_surface;
}

KxSurface* KxSurface::WholeSurface() { return this; }

int KxSurface::MaterialId() { return m_materialId; }

void KxSurface::SetMaterialId(int id) {
  // Material ids are 1-based: 0 or less would wrap into the top of the 16-bit material word.
  if (id < 1) return;
  HoldForUndo(0, 0);
  m_materialId = id;
  InvalidateForEdit(Kx::EditDisplay);
}

KxObjectIdSet KxSurface::InputCurveSet() { return KxObjectIdSet(0, 19); }

int KxSurface::GetCornerPoints(int, TqGePoint3d&, TqGePoint3d&, TqGePoint3d&, TqGePoint3d&) { return 0; }

// --- Queries. ---

Kx::Status KxSurface::GetBounds(int t, KxBounds& u, KxBounds& v) {
  Interval valid = InfiniteTimeInterval;
  ZqSurface* g = GetSurface(t, valid);
  if (g == nullptr) return Kx::Failure;
  double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  g->ParameterRange(uLo, uHi, vLo, vHi);
  u.SetBounds(KxBoundsClosed, uLo, uHi);
  v.SetBounds(KxBoundsClosed, vLo, vHi);
  return Kx::Success;
}

void KxSurface::GetUntrimmedParameterRange(int t, double& uLo, double& uHi, double& vLo, double& vHi) {
  KxSurface* source = this;
  if (IsKindOf(Kx::KxTrimmedSurfaceType) || IsKindOf(Kx::KxMultiTrimmedSurfaceType)) source = WholeSurface();
  Interval valid = InfiniteTimeInterval;
  ZqSurface* g = source != nullptr ? source->GetSurface(t, valid) : nullptr;
  if (g == nullptr) {
    uLo = uHi = vLo = vHi = 1.0;
    return;
  }
  g->ParameterRange(uLo, uHi, vLo, vHi);
}

TqGePoint2d Kx::MapSurfaceParameterPoint(int t, TqGePoint2d uv, KxSurface* from, KxSurface* to) {
  if (from == nullptr || to == nullptr) return uv;
  double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
  double c0 = 0, c1 = 0, d0 = 0, d1 = 0;
  from->GetUntrimmedParameterRange(t, a0, a1, b0, b1);
  to->GetUntrimmedParameterRange(t, c0, c1, d0, d1);
  // A range without width (a source that cannot be built answers 1..1) has no fraction to carry.
  TqGePoint2d mapped = uv;
  if (a1 != a0) mapped.x = c0 + (c1 - c0) * ((uv.x - a0) / (a1 - a0));
  if (b1 != b0) mapped.y = d0 + (d1 - d0) * ((uv.y - b0) / (b1 - b0));
  return mapped;
}

// --- Flags. ---

void KxSurface::SetFlipNormal(int flip) {
  HoldForUndo(0, 0);
  m_flipNormal = flip != 0 ? 1 : 0;
  InvalidateForEdit(Kx::EditGeometry);
}

void KxSurface::SetShowNormals(int show) {
  HoldForUndo(0, 0);
  m_showNormals = show != 0 ? 1 : 0;
  InvalidateForEdit(Kx::EditDisplay);
}

void KxSurface::SetHasBeenTrimmed(int trimmed) {
  HoldForUndo(0, 0);
  m_hasBeenTrimmed = trimmed != 0 ? 1 : 0;
  InvalidateForEdit(Kx::EditGeometry);
}

// --- References. ---

int KxSurface::ReferenceSlotCount() { return m_legacy != nullptr ? KxLegacyTextureRecord::kSlotCount : 1; }

ReferenceTarget* KxSurface::ReferenceSlotTarget(int i) {
  if (m_legacy != nullptr) return m_legacy->Slot(i);
  return i == 0 && m_channels != nullptr ? m_channels->ObjectId() : nullptr;
}

void KxSurface::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (m_legacy != nullptr) {
    m_legacy->SetSlot(i, target);
    return;
  }
  if (i == 0) m_channels = dynamic_cast<KxTextureChannelSet*>(target);
}

// --- Messages. ---

void KxSurface::DisplayChanged() { InvalidateDisplay(); }

void KxSurface::DependentBeingDeleted(int t, ReferenceTarget*) {
  if (IsAboutToBeDeleted()) return;
  MakeNonDependent(t);
}

int KxSurface::WouldDependOnItself(ReferenceTarget* candidate) {
  if (candidate == nullptr) return 0;
  if (candidate == ObjectId()) return 1;
  auto* object = dynamic_cast<KxReferenceable*>(candidate);
  return object != nullptr && object->RefersTo(ObjectId()) ? 1 : 0;
}

Kx::Status KxSurface::SetInputReference(int slot, ReferenceTarget* input) {
  if (WouldDependOnItself(input)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(slot, input);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxSurface::CollectConnectedSurfaces(KxObjectIdSet& set) {
  if (BitFlags().GetBit(KxBitFlags::kVisitMark)) return;
  BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
  if (!set.Contains(ObjectId())) return;
  NotifyCollectConnectedSurfaces(set);
  if (m_hasBeenTrimmed != 0) set.Remove(ObjectId());
}

void KxSurface::CollectTextureUsers(KxObjectIdSet& set) { set.Add(ObjectId()); }

void KxSurface::Invalidate(int stopIfInvalid) { KxGeometry::Invalidate(stopIfInvalid); }

void KxSurface::InvalidateDisplay() {
  FreeDisplayCaches();
  KxNamedObject::InvalidateDisplay();
  NotifySurfaceDisplayChanged();
}

void KxSurface::UpdateGeometryCache(int t) {
  Interval valid = InfiniteTimeInterval;
  GetSurface(t, valid);
}

int KxSurface::IsTopLevel() { return m_hasBeenTrimmed == 0 ? 1 : 0; }

KxUIObject* KxSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUISurface>(this);
  if (which == kKxSurfaceTexturesFacade) {
    if (m_texturesFacade == nullptr) m_texturesFacade = new (std::nothrow) KxUISurfaceTextures(this);
    return m_texturesFacade;
  }
  return nullptr;
}

Box3* KxSurface::GenerateBoundingBox(int t) {
  auto* box = new Box3();
  Interval valid = InfiniteTimeInterval;
  ZqSurface* g = GetSurface(t, valid);
  if (g != nullptr) {
    ZqNurbsSurfaceData data;
    if (g->NurbsData(data) == ZqI::eOk) {
      for (const ZqControlVertex& cv : data.cvs) {
        const TqGePoint3d p = cv.Point();
        *box += Point3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
      }
    }
    return box;
  }
  if (m_hasBeenTrimmed != 0) return box;
  if (ZqMesh* error = GetErrorMesh(t)) *box += error->BoundingBox();
  return box;
}
