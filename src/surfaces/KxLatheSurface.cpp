// KxLatheSurface: construction with the auto-created angle and axis, the angle operations, the rebuild
// through the kernel's revolution, chunks, the gizmo shape and the class registration.
#include "surfaces/KxLatheSurface.h"

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxValueIo.h"
#include "geom/TqGeLinearEnt3d.h"
#include "geom/TqGeMatrix3d.h"
#include "host/ClassRegistry.h"
#include "host/PolyShape.h"
#include "host/SetXFormPacket.h"
#include "host/Streams.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "params/KxBounds.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "ui/KxUILatheSurface.h"

namespace {

constexpr int kAngleStringId = 25;

ReferenceTarget* MakeLoadingLatheSurface() { return new KxLatheSurface(); }

// Registration happens in the constructor of a namespace-scope constant, so it runs during static
// initialization without an explicit call. The registered factory uses the default constructor,
// which makes no angle or axis; loading starts from that bare object.
struct LatheSurfaceRegistration {
  LatheSurfaceRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxLatheSurfaceType), kKxSuperClassId, &MakeLoadingLatheSurface);
  }
};
const LatheSurfaceRegistration g_latheSurfaceRegistration;

}  // namespace

KxLatheSurface::KxLatheSurface() = default;

KxLatheSurface::KxLatheSurface(KxModel* model, KxCurve* profile, float degrees, const SetXFormPacket& packet,
                               const TqGeMatrix3d& matrix)
    : KxProfileSweepSurface(model, Kx::KxLatheSurfaceType, profile) {
  const wchar_t* name = GetString(kAngleStringId);
  // The angle is held in degrees with closed bounds, so both 0 and 360 (a full turn) are permitted
  // values. The literal name stands in when the string lookup gives null.
  SetParameterReference(new KxReal(model, name != nullptr ? name : L"Angle", static_cast<double>(degrees), 0,
                                   KxBounds(KxBoundsClosed, 0.0, 360.0)));
  SetAxisReference(NewAxis(model, packet, matrix));
}

KxLatheSurface::KxLatheSurface(const KxLatheSurface& other) : KxProfileSweepSurface(other) {}

KxLatheSurface& KxLatheSurface::operator=(const KxLatheSurface& other) {
  AssignSweepFrom(other);
  return *this;
}

KxRuntimeTypeable* KxLatheSurface::Copy() const { return new KxLatheSurface(*this); }

// The result is in degrees, as stored; the validity interval is gathered in a scratch variable and
// dropped, so a caller learns nothing about how long the value holds.
double KxLatheSurface::GetAngle(int t) {
  Interval scratch = InfiniteTimeInterval;
  return ParameterAt(t, scratch);
}

ReferenceTarget* KxLatheSurface::GetAngleId() {
  return Parameter() != nullptr ? Parameter()->ObjectId() : nullptr;
}

Kx::Status KxLatheSurface::SetAngle(int t, double degrees) { return SetParameter(t, degrees); }

// Profile, angle and axis each get the same interval to narrow, so the result is valid only where
// all the inputs it used are. Without a profile or an axis the result is null.
ZqSurface* KxLatheSurface::ComputeSurface(int t, Interval& valid) {
  Interval own = InfiniteTimeInterval;
  double s = 0.0;
  const ZqCurve* profile = ProfileAt(t, own, s);
  ZqSurface* out = nullptr;
  if (profile != nullptr && Axis() != nullptr) {
    // The parameter is in degrees and the kernel takes radians: 90 becomes about 1.5708. The sweep
    // starts at 0.0.
    const double angle = ParameterAt(t, own) * kRadiansPerDegree;
    const TqGeRay3d axis = Axis()->GetRay(t, own);
    ZqI::CreateLatheSurface(profile, s, axis, 0.0, angle, out);
  }
  // Done outside the branch, so a null result also carries the validity of the inputs read so far.
  valid &= own;
  return out;
}

KxUIObject* KxLatheSurface::UIObject(int which) {
  if (which == 0) return CachedUIObject<KxUILatheSurface>(this);
  return KxSurface::UIObject(which);
}

PolyShape& KxLatheSurface::GizmoShape() {
  // One shape serves every lathe surface, and it is returned by non-const reference: a change made
  // through it shows for all of them.
  static PolyShape shape;
  return shape;
}

HostClassId KxLatheSurface::ClassID() { return KxClassIdOf(Kx::KxLatheSurfaceType); }
uint32_t KxLatheSurface::SuperClassID() { return kKxSuperClassId; }
WStr KxLatheSurface::ClassName() { return WStr(L"KxLatheSurface"); }

// The base data goes first and the lathe chunk after it; Load reads in this same order.
IOResult KxLatheSurface::Save(ISave* isave) {
  const IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  return KxWriteRawChunk(isave, kKxLatheSurfaceChunk, InputStartParameter());
}

IOResult KxLatheSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  // Running out of chunks here means the lathe chunk is absent, which counts as an error and not
  // as a normal end.
  if (result == IOResultEnd) return IOResultError;
  if (result != IOResultOk) return result;
  // Kept apart from the chunk status so that LeaveChunk still runs after a failed read. A chunk
  // with an unknown id is passed over and leaves the start as it was.
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxLatheSurfaceChunk) {
    double start = 0.0;
    read = KxReadRaw(iload, start);
    if (read == IOResultOk) SetLoadedStart(start);
  } else if (iload->EnteredChunkId() == kKxLatheSurfaceOlderChunk) {
    // Nothing is read from the older chunk; the start is set to zero.
    SetLoadedStart(0.0);
  }
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  return left;
}
