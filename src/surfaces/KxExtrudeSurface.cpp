// KxExtrudeSurface: construction with the auto-created amount and axis, the amount operations, the
// rebuild through the kernel's extrusion, chunks with the older layout's post-load axis, the gizmo
// shape and the class registration.
#include "surfaces/KxExtrudeSurface.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxValueIo.h"
#include "geom/TqGeContext.h"
#include "geom/TqGeLinearEnt3d.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "ui/KxUIExtrudeSurface.h"

namespace {

constexpr int kAmountStringId = 22;

// Gives the class registry the loading form, which has no profile, amount or axis until a load
// supplies them.
ReferenceTarget* MakeLoadingExtrudeSurface() { return new KxExtrudeSurface(); }

// Registers from its constructor, so defining the object below is enough to run it during static
// initialization. The two ids must stay the same as those ClassID and SuperClassID return.
struct ExtrudeSurfaceRegistration {
  ExtrudeSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxExtrudeSurfaceType), kKxSuperClassId,
                            &MakeLoadingExtrudeSurface);
  }
};
const ExtrudeSurfaceRegistration g_extrudeSurfaceRegistration;

}  // namespace

// The post-load step of a chunk 1000 (ExtrudeSurfacePostLoadCallback): once the file's objects exist,
// the surface gets the axis its file did not have, along +Z through the origin. A surface destroyed
// before it ran makes it forget the surface.
class KxExtrudeSurface::PostLoad : public PostLoadCallback {
 public:
  explicit PostLoad(KxExtrudeSurface* surface) : m_surface(surface) {}
  // A callback destroyed without having run clears the surface's pointer to it; otherwise the
  // surface's destructor would call Forget on a deleted object. After a run or a Forget, m_surface
  // is null and nothing is touched.
  ~PostLoad() override {
    if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (KxExtrudeSurface* surface = m_surface) {
      // Both pointers are cut before the axis is made, so the destructor that runs at the end no
      // longer reaches the surface.
      m_surface = nullptr;
      surface->m_postLoad = nullptr;
      surface->SetAxisReference(NewAxis(surface->Model(), MakeIdentityPacket(), TqGeMatrix3d()));
    }
    // The callback frees itself here, with or without a surface, so it must come from new and must
    // not be used once this returns.
    delete this;
  }
  int RunOrder() override { return 5; }
  void Forget() { m_surface = nullptr; }

 private:
  KxExtrudeSurface* m_surface;
};

KxExtrudeSurface::KxExtrudeSurface() = default;

KxExtrudeSurface::KxExtrudeSurface(KxModel* model, KxCurve* profile, float amount)
    : KxProfileSweepSurface(model, Kx::KxExtrudeSurfaceType, profile) {
  const wchar_t* name = GetString(kAmountStringId);
  // The string table may have no entry, and the English name then stands in.
  SetParameterReference(
      new KxReal(model, name != nullptr ? name : L"Amount", static_cast<double>(amount), 1));
  SetAxisReference(NewAxis(model, MakeIdentityPacket(), TqGeMatrix3d()));
}

// A pending post-load callback is not taken over: it points back at one surface only, so the copy
// starts with none.
KxExtrudeSurface::KxExtrudeSurface(const KxExtrudeSurface& other) : KxProfileSweepSurface(other) {}

KxExtrudeSurface& KxExtrudeSurface::operator=(const KxExtrudeSurface& other) {
  AssignSweepFrom(other);
  return *this;
}

KxExtrudeSurface::~KxExtrudeSurface() {
  // A callback still queued outlives the surface, so it is told to do nothing when it runs.
  if (m_postLoad != nullptr) m_postLoad->Forget();
}

KxRuntimeTypeable* KxExtrudeSurface::Copy() const { return new KxExtrudeSurface(*this); }

double KxExtrudeSurface::GetAmount(int t) {
  Interval scratch = InfiniteTimeInterval;
  return ParameterAt(t, scratch);
}

ReferenceTarget* KxExtrudeSurface::GetAmountId() {
  return Parameter() != nullptr ? Parameter()->ObjectId() : nullptr;
}

Kx::Status KxExtrudeSurface::SetAmount(int t, double v) { return SetParameter(t, v); }

ZqSurface* KxExtrudeSurface::ComputeSurface(int t, Interval& valid) {
  // Everything read below narrows this local interval, which reaches the caller's only at the end.
  Interval own = InfiniteTimeInterval;
  double s = 0.0;
  const ZqCurve* profile = ProfileAt(t, own, s);
  ZqSurface* out = nullptr;
  if (profile != nullptr && Axis() != nullptr) {
    const double amount = ParameterAt(t, own);
    TqGeVector3d direction = Axis()->GetRay(t, own).direction();
    // A zero direction stays zero: the kernel refuses a vector without length.
    direction.normalize(TqGeContext::gTol);
    // The length of the sweep comes from the amount alone: an axis direction of (0, 0, 2) becomes
    // (0, 0, 1), and an amount of 5 gives the vector (0, 0, 5). An amount of -5 gives (0, 0, -5).
    ZqI::CreateExtrudeSurface(direction * amount, profile, s, out);
  }
  // Merged for a null result too, so that the null is held no longer than the inputs that caused
  // it.
  valid &= own;
  return out;
}

KxUIObject* KxExtrudeSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUIExtrudeSurface>(this);
  return KxSurface::UIObject(which);
}

PolyShape& KxExtrudeSurface::GizmoShape() {
  static PolyShape shape;
  return shape;
}

HostClassId KxExtrudeSurface::ClassID() { return KxClassIdOf(Kx::KxExtrudeSurfaceType); }
uint32_t KxExtrudeSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxExtrudeSurface::ClassName() { return WStr(L"KxExtrudeSurface"); }

IOResult KxExtrudeSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  // The start parameter is the only value in the chunk; profile, amount and axis are references.
  return KxWriteRawChunk(isave, kKxExtrudeSurfaceChunk, InputStartParameter());
}

IOResult KxExtrudeSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // Save writes a chunk for each surface, so running out of chunks here means an incomplete file.
  if (result == IOResultEnd) return IOResultError;
  if (result != IOResultOk) return result;
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxExtrudeSurfaceChunk) {
    double start = 0.0;
    read = KxReadRaw(iload, start);
    // The start is set only after a full read, so a short chunk leaves it as it was.
    if (read == IOResultOk) SetLoadedStart(start);
  } else if (iload->EnteredChunkId() == kKxExtrudeSurfaceOlderChunk) {
    auto* callback = new (std::nothrow) PostLoad(this);
    if (callback == nullptr) {
      read = IOResultError;
    } else {
      // An earlier callback must be detached before the new one is stored: its destructor would
      // otherwise null m_postLoad while that points at the new callback.
      if (m_postLoad != nullptr) m_postLoad->Forget();
      m_postLoad = callback;
      SetLoadedStart(0.0);
      iload->QueuePostLoadCallback(callback);
    }
  }
  // The chunk is left even after a failed read, which keeps enter and leave paired; the read error
  // is then reported first.
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  return left;
}
