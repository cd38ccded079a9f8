// NurbsSurfaceData: the NURBS definition a CV surface keeps besides its vertex objects: the counts, the
// orders, both knot vectors and the periodic flags. Control-vertex rows are held only when a saved record
// carried them; every record made from a kernel surface leaves them out. Periodic directions keep their
// distinct vertices and one period of knots (the kernel's NURBS data layout).
//
// Chunk 3000 (also in undo snapshots): int32 nU, nV, has vertices; nU x nV x (f64 x, y, z, w) when it
// has them (U outer); int32 order U, order V, knot count U, knot count V; the knots; int32 periodic U, V.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/KxExport.h"
#include "host/HostTypes.h"
#include "kernel/ZqControlVertex.h"

class ILoad;
class ISave;
class ZqCVSurface;
class ZqSurface;

constexpr unsigned short kKxNurbsSurfaceDataChunk = 3000;

class KX_API NurbsSurfaceData {
 public:
  // Counts are kept in 16 bits by the file format.
  static constexpr int kMaxCount = 32767;

  NurbsSurfaceData() = default;
  // The definition of s; with copyControlVertices its vertices too. An empty kernel surface gives an
  // empty record (counts 0).
  NurbsSurfaceData(const ZqSurface& s, int copyControlVertices);

  int NumU() const { return m_nU; }
  int NumV() const { return m_nV; }
  int OrderU() const { return m_orderU; }
  int OrderV() const { return m_orderV; }
  const std::vector<double>& KnotsU() const { return m_knotsU; }
  const std::vector<double>& KnotsV() const { return m_knotsV; }
  int PeriodicU() const { return m_periodicU; }
  int PeriodicV() const { return m_periodicV; }
  // The same definition (counts, orders, knots, periodicity; vertices not compared).
  bool SameDefinition(const NurbsSurfaceData& o) const {
    return m_nU == o.m_nU && m_nV == o.m_nV && m_orderU == o.m_orderU && m_orderV == o.m_orderV &&
           m_periodicU == o.m_periodicU && m_periodicV == o.m_periodicV && m_knotsU == o.m_knotsU &&
           m_knotsV == o.m_knotsV;
  }
  bool HasVertices() const { return !m_rows.empty(); }
  // Vertex (i, j) of a record holding vertices, at i * nV + j.
  const std::vector<ZqControlVertex>& Vertices() const { return m_rows; }

  // A new kernel surface of this definition with vertices (vertex (i, j) at i * nV + j); null when the
  // kernel refuses them or the count does not match.
  std::unique_ptr<ZqCVSurface> BuildSurface(const std::vector<ZqControlVertex>& vertices) const;

  IOResult Save(ISave* isave) const;
  // Reads the next chunk (any id). Counts outside 1 .. kMaxCount, counts the chunk cannot hold, knot
  // counts that do not fit the counts and orders, non-finite or decreasing knots give IOResultError
  // with the record unchanged.
  IOResult Load(ILoad* iload);

 private:
  IOResult ReadBody(ILoad* iload);

  int m_nU = 0;
  int m_nV = 0;
  std::vector<ZqControlVertex> m_rows;
  int m_orderU = 0;
  int m_orderV = 0;
  std::vector<double> m_knotsU;
  std::vector<double> m_knotsV;
  int32_t m_periodicU = 0;
  int32_t m_periodicV = 0;
};
