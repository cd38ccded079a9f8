// NurbsSurfaceData: taking the definition from a kernel surface, building a kernel surface from it, and
// its chunk, read with every count checked before anything is allocated.
#include "surfaces/NurbsSurfaceData.h"

#include <cmath>
#include <new>

#include "core/KxValueIo.h"
#include "host/Streams.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSurface.h"

namespace {

// The kernel's largest degree, plus one.
constexpr int kMaxOrder = 26;

// Equal neighbours pass because repeated knots are legal: 0, 0, 1, 1 is accepted, while 0, 2, 1
// fails at the third value. The finite test is needed as well, since a NaN compares false and
// would slip through the order test.
bool KnotsUsable(const std::vector<double>& knots) {
  for (size_t k = 0; k < knots.size(); ++k) {
    if (!std::isfinite(knots[k]) || (k > 0 && knots[k] < knots[k - 1])) return false;
  }
  return true;
}

// The size test comes before the allocation, so a damaged count cannot request more memory than
// the chunk could fill. Five knots need 40 bytes left.
IOResult ReadKnots(ILoad* iload, int count, std::vector<double>& knots) {
  if (iload->BytesLeftInChunk() < static_cast<uint64_t>(count) * sizeof(double)) return IOResultError;
  knots.assign(static_cast<size_t>(count), 0.0);
  for (double& k : knots) {
    if (KxReadRaw(iload, k) != IOResultOk) return IOResultError;
  }
  return KnotsUsable(knots) ? IOResultOk : IOResultError;
}

}  // namespace

NurbsSurfaceData::NurbsSurfaceData(const ZqSurface& s, int copyControlVertices) {
  ZqNurbsSurfaceData data;
  // Leaving here keeps the default zero counts, which BuildSurface refuses.
  if (s.NurbsData(data) != ZqI::eOk) return;
  m_nU = data.nU;
  m_nV = data.nV;
  m_orderU = data.orderU;
  m_orderV = data.orderV;
  m_knotsU = data.knotsU;
  m_knotsV = data.knotsV;
  // Stored strictly as 0 or 1, the only values ReadBody accepts back.
  m_periodicU = s.IsPeriodicInU() ? 1 : 0;
  m_periodicV = s.IsPeriodicInV() ? 1 : 0;
  if (copyControlVertices != 0) m_rows = data.cvs;
}

std::unique_ptr<ZqCVSurface> NurbsSurfaceData::BuildSurface(
    const std::vector<ZqControlVertex>& vertices) const {
  if (m_nU <= 0 || m_nV <= 0 || vertices.size() != static_cast<size_t>(m_nU) * static_cast<size_t>(m_nV))
    return nullptr;
  std::vector<const ZqControlVertex*> rows(static_cast<size_t>(m_nU));
  // Each row pointer refers into the caller's array without copying; with m_nV of 4, row 2 starts
  // at vertex 8.
  for (int i = 0; i < m_nU; ++i) rows[i] = vertices.data() + static_cast<size_t>(i) * m_nV;
  ZqSurface* out = nullptr;
  ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs(
      m_nU, m_nV, rows.data(), m_orderU, m_orderV, static_cast<int>(m_knotsU.size()),
      static_cast<int>(m_knotsV.size()), m_knotsU.data(), m_knotsV.data(), m_periodicU, m_periodicV, out);
  ZqCVSurface* cv = ZqCVSurface::Cast(out);
  // A surface of another type fails the cast and has no other owner here, so it is deleted;
  // otherwise the returned pointer takes over the same object.
  if (cv == nullptr) delete out;
  return std::unique_ptr<ZqCVSurface>(cv);
}

// The field order must match ReadBody. The first failed write stops the later ones through the
// result tests, but the chunk is still finished so that it stays balanced.
IOResult NurbsSurfaceData::Save(ISave* isave) const {
  isave->StartChunk(kKxNurbsSurfaceDataChunk);
  IOResult result = KxWriteRaws(isave, int32_t(m_nU), int32_t(m_nV), int32_t(HasVertices() ? 1 : 0));
  for (size_t k = 0; result == IOResultOk && k < m_rows.size(); ++k)
    result = KxWriteRaws(isave, m_rows[k].x, m_rows[k].y, m_rows[k].z, m_rows[k].w);
  if (result == IOResultOk)
    result = KxWriteRaws(isave, int32_t(m_orderU), int32_t(m_orderV), int32_t(m_knotsU.size()),
                         int32_t(m_knotsV.size()));
  for (size_t k = 0; result == IOResultOk && k < m_knotsU.size(); ++k)
    result = KxWriteRaw(isave, m_knotsU[k]);
  for (size_t k = 0; result == IOResultOk && k < m_knotsV.size(); ++k)
    result = KxWriteRaw(isave, m_knotsV[k]);
  if (result == IOResultOk) result = KxWriteRaws(isave, m_periodicU, m_periodicV);
  isave->FinishChunk();
  return result;
}

IOResult NurbsSurfaceData::Load(ILoad* iload) {
  IOResult result = iload->EnterChunk();
  // Running out of data where a record is required counts as an error, not as a normal end.
  if (result != IOResultOk) return result == IOResultEnd ? IOResultError : result;
  result = ReadBody(iload);
  // Once entered, the chunk is left even after a failed body, and the body's error takes
  // precedence over the one from leaving.
  const IOResult left = iload->LeaveChunk();
  return result != IOResultOk ? result : left;
}

IOResult NurbsSurfaceData::ReadBody(ILoad* iload) {
  // Everything is read into a local record and moved into this one only after the last check, so
  // an early return changes nothing.
  NurbsSurfaceData read;
  int32_t nU = 0, nV = 0, hasVertices = 0;
  if (KxReadRaws(iload, nU, nV, hasVertices) != IOResultOk) return IOResultError;
  if (nU < 1 || nU > kMaxCount || nV < 1 || nV > kMaxCount || (hasVertices != 0 && hasVertices != 1))
    return IOResultError;
  read.m_nU = nU;
  read.m_nV = nV;
  if (hasVertices == 1) {
    const uint64_t count = static_cast<uint64_t>(nU) * static_cast<uint64_t>(nV);
    // A 3 by 4 grid needs 12 * 32 = 384 bytes. The product is taken in 64 bits because the largest
    // allowed grid needs about 34 billion bytes, beyond a 32-bit range.
    if (iload->BytesLeftInChunk() < count * 4 * sizeof(double)) return IOResultError;
    read.m_rows.resize(static_cast<size_t>(count));
    for (ZqControlVertex& v : read.m_rows) {
      if (KxReadRaws(iload, v.x, v.y, v.z, v.w) != IOResultOk) return IOResultError;
    }
  }
  int32_t orderU = 0, orderV = 0, knotCountU = 0, knotCountV = 0;
  if (KxReadRaws(iload, orderU, orderV, knotCountU, knotCountV) != IOResultOk) return IOResultError;
  // The orders are checked first because they bound the knot counts below: 5 vertices of order 4
  // allow at most 9 knots. Order 2 is degree 1, the lowest accepted.
  if (orderU < 2 || orderU > kMaxOrder || orderV < 2 || orderV > kMaxOrder) return IOResultError;
  // An open direction has count + order knots, a periodic one fewer; never more.
  if (knotCountU < 2 || knotCountU > nU + orderU || knotCountV < 2 || knotCountV > nV + orderV)
    return IOResultError;
  read.m_orderU = orderU;
  read.m_orderV = orderV;
  if (ReadKnots(iload, knotCountU, read.m_knotsU) != IOResultOk) return IOResultError;
  if (ReadKnots(iload, knotCountV, read.m_knotsV) != IOResultOk) return IOResultError;
  if (KxReadRaws(iload, read.m_periodicU, read.m_periodicV) != IOResultOk) return IOResultError;
  if ((read.m_periodicU != 0 && read.m_periodicU != 1) || (read.m_periodicV != 0 && read.m_periodicV != 1))
    return IOResultError;
  *this = std::move(read);
  return IOResultOk;
}
