// ZqSheetSurface (kind 216): a trimmed surface, a base NURBS surface with one face whose trim loops are
// curves in the base surface's (u, v) space. Evaluation and the parameter box are the base surface's;
// the loops decide which part exists (meshing honours them). ZqFace, ZqLoop and ZqEdge are the plain
// topology the system walks: loop type 0 is the outer boundary, 1 a hole; a natural loop (or edge) is
// the untrimmed boundary of the base surface.
#pragma once

#include <memory>
#include <vector>

#include "geom/TqArray.h"
#include "geom/TqGePoint2d.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqSurface.h"

struct ZqSheetCache;

// One trim edge: a NURBS curve in the base surface's parameter space, CVs (u, v, z, w) with z carried.
class KX_KERNEL_API ZqEdge {
 public:
  ZqEdge() = default;
  // An edge of the given degree on cvs and flat knots (open: cvs + degree + 1 values; periodic: one
  // period, each knot repeated by its multiplicity). Check IsValid.
  ZqEdge(int degree, bool periodic, std::vector<ZqControlVertex> cvs, std::vector<double> knots,
         bool natural = false);

  bool IsANaturalEdge() const { return m_natural; }
  // True when the data makes a curve (degree 1..25, consistent knots, weights > 0, finite values).
  bool IsValid() const;
  int Degree() const { return m_degree; }
  bool IsPeriodic() const { return m_periodic; }
  const std::vector<ZqControlVertex>& ControlVertices() const { return m_cvs; }
  const std::vector<double>& Knots() const { return m_knots; }
  // order, rational flag (0/1), CV count, the CVs (u, v, z, w), knot count, the flat knots; the arrays
  // are replaced. eNoResult for an invalid edge.
  ZqI::errCode NurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                              int& numKnots, TqArray<double>& knots) const;
  // (u, v) at the start and end of the edge's parameter range.
  TqGePoint2d StartPoint() const;
  TqGePoint2d EndPoint() const;
  // (u, v) at intervals + 1 parameters evenly spaced over the edge's range, both ends included; empty
  // for an invalid edge or intervals < 1.
  std::vector<TqGePoint2d> Sample(int intervals) const;

 private:
  int m_degree = 0;
  bool m_periodic = false;
  bool m_natural = false;
  std::vector<ZqControlVertex> m_cvs;
  std::vector<double> m_knots;
};

class KX_KERNEL_API ZqLoop {
 public:
  ZqLoop() = default;
  // A loop of edges in order, end to end; loopType 0 outer, 1 hole.
  ZqLoop(int loopType, std::vector<ZqEdge> edges, bool natural = false)
      : m_type(loopType), m_natural(natural), m_edges(std::move(edges)) {}

  bool IsANaturalLoop() const { return m_natural; }
  int LoopType() const { return m_type; }
  int NumberOfEdges() const { return static_cast<int>(m_edges.size()); }
  // Edge i, null outside 0..NumberOfEdges() - 1.
  const ZqEdge* GetEdgeByIndex(int i) const;
  // True when every edge is valid and the edges join end to end into a closed loop (within tol in uv).
  bool IsClosedLoop(double tol) const;

 private:
  int m_type = 0;
  bool m_natural = false;
  std::vector<ZqEdge> m_edges;
};

class KX_KERNEL_API ZqFace {
 public:
  int NumberOfLoops() const { return static_cast<int>(m_loops.size()); }
  // Loop i, null outside 0..NumberOfLoops() - 1.
  const ZqLoop* GetLoopByIndex(int i) const;

 private:
  friend class ZqSheetSurface;
  friend struct ZqSheetAccess;
  std::vector<ZqLoop> m_loops;
};

class KX_KERNEL_API ZqSheetSurface : public ZqSurface {
 public:
  // An empty sheet ready to Load.
  ZqSheetSurface();
  // A sheet on a copy of base (a sheet base gives its own base surface and loops), bounded by a natural
  // outer loop until loops are added. IsValid false when base is empty.
  explicit ZqSheetSurface(const ZqSurface& base);
  ZqSheetSurface(const ZqSheetSurface& o);
  ~ZqSheetSurface() override;

  static ZqSheetSurface* Cast(ZqObject* object);
  static const ZqSheetSurface* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kSheetSurface; }
  ZqObject* Copy() const override;

  // 1 for a sheet with geometry, else 0.
  int NumberOfFaces() const { return IsValid() ? 1 : 0; }
  // Face 0; null for other indices or an empty sheet.
  const ZqFace* GetFaceByIndex(int i) const;

  // Adds a trim loop. A non-natural outer loop replaces the natural boundary (one outer loop at most);
  // holes are added. eBadInput for an invalid or open loop, one enclosing no area, or one leaving the
  // base surface's parameter box by more than a millionth of its size (nothing changes).
  ZqI::errCode AddLoop(const ZqLoop& loop);
  // Drops every loop but the natural boundary.
  void RemoveTrimLoops();

  ZqI::errCode Transform(const TqGeMatrix3d& m) override;

 protected:
  bool SaveBody(ZqWriter& out) const override;
  bool LoadBody(ZqReader& in, uint32_t version, int kind) override;
  void GeometryChanged() override;

 private:
  friend struct ZqSheetAccess;
  void ResetToNaturalLoop();

  ZqFace m_face;
  std::unique_ptr<ZqSheetCache> m_cache;  // OCCT face built on demand
};
