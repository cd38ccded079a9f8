// ZqCurveOnSurface (kind 105) and ZqCVCurveOnSurface (kind 106): curves given in the (u, v) parameter
// space of a surface. Each keeps its own copy of the surface it lies on, so the caller may free or
// rebuild its surface at once. As curves they evaluate in 3-D through the surface (chain rule on the
// uv curve); the uv queries give the curve in the surface's parameters. The CV kind is a NURBS uv curve
// whose control vertices (u, v, z, w) carry a z the kernel keeps unchanged.
#pragma once

#include <memory>
#include <vector>

#include "geom/TqGePoint2d.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqExport.h"

class ZqSurface;
struct ZqUVCurveGeom;

class KX_KERNEL_API ZqCurveOnSurface : public ZqCurve {
 public:
  // An empty curve on a surface ready to Load.
  ZqCurveOnSurface();
  ZqCurveOnSurface(const ZqCurveOnSurface& o);
  ZqCurveOnSurface& operator=(const ZqCurveOnSurface&) = delete;
  ~ZqCurveOnSurface() override;

  // The object as a curve on a surface (kinds 105 and 106), else null.
  static ZqCurveOnSurface* Cast(ZqObject* object);
  static const ZqCurveOnSurface* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kCurveOnSurface; }
  ZqObject* Copy() const override;
  bool IsValid() const override;

  // (u, v) at curve parameter t ((0, 0) for an empty curve; t is clamped to a non-periodic range).
  TqGePoint2d UVEvaluate(double t) const;
  // The curve's parameter range (the uv curve's). eNoResult when empty.
  ZqI::errCode UVParameterRange(double& a, double& b) const;
  // The uv curve's NURBS form: order, rational flag (0/1), the CVs (u, v, z, w; a periodic curve's
  // distinct ones), the flat knots (open: count + order; periodic: one period). Arrays are replaced.
  ZqI::errCode UVNurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                                int& numKnots, TqArray<double>& knots) const;
  // The surface the curve lies on (its own copy; null when empty). Valid while the curve lives.
  const ZqSurface* BaseSurface() const;

  ZqI::errCode ParameterRange(double& start, double& end) const override;
  ZqI::errCode Evaluate(double u, TqGePoint3d& point) const override;
  ZqI::errCode EvaluateDerivative(double u, TqGePoint3d& point, TqGeVector3d& tangent) const override;
  ZqI::errCode EvaluateSecondDerivative(double u, TqGePoint3d& point, TqGeVector3d& d1,
                                        TqGeVector3d& d2) const override;
  // Transforms the owned surface; the uv curve is unchanged.
  ZqI::errCode Transform(const TqGeMatrix3d& m) override;
  ZqI::errCode Reverse() override;
  ZqI::errCode MakeParameterStart(double u) override;
  bool IsClosed() const override;
  bool IsPeriodic() const override;
  int Order() const override;
  int AllNumberOfCV() const override;
  // The 3-D curve's NURBS form, from an approximation of the curve on the surface (1e-6 of the surface
  // size); for bounding hulls and conversions.
  ZqI::errCode NurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                              int& numKnots, TqArray<double>& knots) const override;
  ZqCVCurve* ToCVCurve() const override;

 protected:
  bool SaveBody(ZqWriter& out) const override;
  bool LoadBody(ZqReader& in, uint32_t version, int kind) override;
  bool AcceptsKind(int kind) const override { return kind == Kind(); }
  ZqI::errCode RespaceKnots(KnotSpacing spacing) override;

  ZqUVCurveGeom& UV() const { return *m_uv; }

 private:
  friend struct ZqUVCurveAccess;
  std::unique_ptr<ZqUVCurveGeom> m_uv;
};

class KX_KERNEL_API ZqCVCurveOnSurface : public ZqCurveOnSurface {
 public:
  // An empty CV curve on a surface ready to Load.
  ZqCVCurveOnSurface() = default;
  // A NURBS uv curve of order a (degree a - 1) on n CVs (u, v, z, w) and k flat knots, lying on a copy
  // of s. b is the rational flag, only stored. When k == n + a the curve is open whatever the flags;
  // otherwise periodic must be set and the knots are one period. IsValid false after bad data.
  ZqCVCurveOnSurface(int a, int b, int n, const ZqControlVertex* cvs, int k, const double* knots, int closed,
                     int periodic, const ZqSurface* s);
  ZqCVCurveOnSurface(const ZqCVCurveOnSurface& o) = default;

  static ZqCVCurveOnSurface* Cast(ZqObject* object);
  static const ZqCVCurveOnSurface* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kCVCurveOnSurface; }
  ZqObject* Copy() const override;
  // True when the uv curve is a NURBS curve on a valid surface.
  bool IsValid() const override;

  int UVNumberOfCV() const;
  // CV i (u, v, z, w); a default vertex outside 0..UVNumberOfCV() - 1.
  ZqControlVertex UVControlVertex(int i) const;
  int UVDegree() const;

  // Bulk CV edit: UVSetControlVertexInner records until EndCVMods applies (z is kept per CV).
  void BeginCVMods();
  // eOutOfRange for a bad index, eBadInput for a null cv, non-finite values or a weight <= 0.
  ZqI::errCode UVSetControlVertexInner(int i, const ZqControlVertex* cv);
  ZqI::errCode EndCVMods();

  // The surface the curve lies on as a new CV surface (caller owns it); null when empty.
  ZqSurface* GenerateTheZqSurface() const;

  // Edits of the uv curve, whole-or-nothing: a refused edit answers a non-zero code and leaves the curve
  // as it was (eNotSupported while a bulk CV edit is open, eNoResult for an empty curve). The numeric
  // work is the CV curve's (ZqCurveEdits) on the uv control points, z carried along as a third
  // coordinate; the surface is not touched.

  // Knots spaced by the uv control polygon's leg lengths, their square roots, or evenly; the control
  // vertices are kept.
  ZqI::errCode UVSetChordLengthKnots();
  ZqI::errCode UVSetCentripetalKnots();
  ZqI::errCode UVSetUniformKnots();
  // Refits the uv curve with exactly count control vertices (ends kept on open curves, same degree,
  // closure and range; no longer rational). eOutOfRange for count below the order.
  ZqI::errCode UVRedistributeControlPoints(int count);
  // Refits with the fewest control vertices that stay within distance (in uv) of the curve. eBadInput
  // for a distance that is not positive.
  ZqI::errCode UVRedistributeControlPoints(double distance);
  // Closes the curve periodically on its control vertices with uniform knots (coinciding first and last
  // vertices become one); a periodic curve is left as it is.
  ZqI::errCode UVChangeToPeriodic();
  // Opens a periodic curve on the same vertices (vertex 0 first) with clamped uniform knots; an open
  // curve is left as it is.
  ZqI::errCode UVChangeToOpen();
  // Inserts the knot u once, keeping the shape (one vertex more, those near u move). eOutOfRange for u
  // off an open curve's inner range, eNotSupported at a knot of full multiplicity.
  ZqI::errCode UVAddKnot(double u);
  // Removes exactly control vertex i, the others kept, knots made anew. eOutOfRange for a bad i,
  // eNotSupported when fewer vertices than the order would remain.
  ZqI::errCode UVRemoveControlPoint(int i);
  // Adds exactly one control vertex near u, the others kept where they are, and answers its index
  // (unchanged on failure). Errors as UVAddKnot.
  ZqI::errCode UVInsertCV(double u, int& index);

 protected:
  ZqI::errCode RespaceKnots(KnotSpacing spacing) override;

 private:
  // Runs edit (record in, record out, code) on the uv curve's record (poles u, v, z, w) and replaces the
  // uv curve with the result when it answers eOk and makes a curve.
  template <class Edit>
  ZqI::errCode EditUV(Edit&& edit);

  struct Pending {
    int i;
    ZqControlVertex cv;
  };
  std::vector<Pending> m_pending;
  bool m_inMods = false;
  int m_rationalFlag = 0;
};
