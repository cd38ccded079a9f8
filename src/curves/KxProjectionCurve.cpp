// KxProjectionCore: the bodies the projected-curve families share that do not depend on the family:
// the seed check, the error points and the chunk and snapshot of the seed and the trim.
#include "curves/KxProjectionCurve.h"

#include "core/KxValueIo.h"
#include "core/KxValueLimits.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxSurface.h"

// Supplies the seed check, the error points and the stream formats that the shared projection
// template calls for both families. The chunk and the undo snapshot both hold seed u, seed v and
// then the trim, so each writer must change together with its reader. The seed and the trim belong
// to the calling curve, and a loaded seed reaches it only after the trim has loaded too.
bool KxProjectionCore::UsableSeed(const TqGePoint2d& seed) { return KxUsablePoint2d(seed); }

double KxProjectionCore::MiddleParameter(const ZqCurve* curve) {
  double start = 0.0, end = 0.0;
  if (curve == nullptr || curve->ParameterRange(start, end) != ZqI::eOk) return 0.0;
  // The middle of the range wherever it starts.
  return start + (end - start) * 0.5;
}

TqArray<TqGePoint3d>* KxProjectionCore::ErrorPoints(KxCurve* input, KxSurface* surface, int t) {
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* g = input != nullptr ? input->GetCurve(t, scratch) : nullptr;
  // The surface is built only once the curve exists, so the single null test below covers both
  // inputs.
  ZqSurface* s = g != nullptr && surface != nullptr ? surface->GetSurface(t, scratch) : nullptr;
  if (s == nullptr) return nullptr;
  TqGePoint3d onCurve, onSurface;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  s->ParameterRange(u0, u1, v0, v1);
  // The box's lower corner: (0, 0) need not lie on the surface at all.
  if (g->Evaluate(MiddleParameter(g), onCurve) != ZqI::eOk || s->Evaluate(u0, v0, onSurface) != ZqI::eOk)
    return nullptr;
  auto* points = new TqArray<TqGePoint3d>(0, 8);
  points->append(onCurve);
  points->append(onSurface);
  return points;
}

IOResult KxProjectionCore::Save(ISave* isave, const KxObject& curve, const TqGePoint2d& seed,
                                const KxSurfaceTrim& trim) {
  isave->StartChunk(kKxProjectionCurveChunk);
  IOResult r = KxWriteRaws(isave, seed.x, seed.y);
  if (r == IOResultOk) r = trim.Save(isave, curve);
  // Closed even after a failed write, which keeps the chunk nesting balanced.
  isave->FinishChunk();
  return r;
}

IOResult KxProjectionCore::Load(ILoad* iload, TqGePoint2d& seed, KxSurfaceTrim& trim) {
  IOResult r = iload->EnterChunk();
  // Having no chunk left is not an error; the seed and trim keep their present values.
  if (r == IOResultEnd) return IOResultOk;
  if (r != IOResultOk) return r;
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxProjectionCurveChunk) {
    TqGePoint2d loaded;
    read = KxReadRaws(iload, loaded.x, loaded.y);
    if (read == IOResultOk && !UsableSeed(loaded)) read = IOResultError;
    if (read == IOResultOk) read = trim.Load(iload);
    if (read == IOResultOk) seed = loaded;
  }
  // Leaving also skips an unknown chunk or the rest of a failed one; a read error outranks this
  // result.
  r = iload->LeaveChunk();
  return read != IOResultOk ? IOResultError : r;
}

IOResult KxProjectionCore::SaveState(ISave* isave, const TqGePoint2d& seed, const KxSurfaceTrim& trim) {
  const IOResult r = KxWriteRaws(isave, seed.x, seed.y);
  return r != IOResultOk ? r : trim.SaveState(isave);
}

IOResult KxProjectionCore::LoadState(ILoad* iload, TqGePoint2d& seed, KxSurfaceTrim& trim) {
  TqGePoint2d loaded;
  // There is no chunk around the snapshot, so running out of data here is a failure, unlike in
  // Load.
  IOResult r = KxReadRaws(iload, loaded.x, loaded.y);
  if (r == IOResultOk && !UsableSeed(loaded)) r = IOResultError;
  if (r == IOResultOk) r = trim.LoadState(iload);
  if (r == IOResultOk) seed = loaded;
  return r;
}
