// ZqCurve: every kernel curve, and the general curve itself (kind 100: any bounded curve the kernel
// builds). The members are the queries and in-place operations the system calls on a curve of any
// kind: parameter range, evaluation, normals, end ids, transform by any affine matrix, reversal,
// re-starting a closed curve, knot re-spacing, NURBS data. Every kind overrides what its representation
// needs (CV curves, trimmed curves, curves on surfaces); the defaults here work on the curve's own
// OCCT geometry, which stays inside the kernel (ZqCurveGeom). No operation throws: failures are codes.
#pragma once

#include <memory>

#include "geom/TqArray.h"
#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"
#include "kernel/ZqControlVertex.h"
#include "kernel/ZqCurveEndId.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqCVCurve;
class ZqCurveBlock;
struct ZqCurveGeom;
struct ZqFitRecord;

class KX_KERNEL_API ZqCurve : public ZqObject {
 public:
  // An empty general curve (IsValid false) until it is loaded or filled by the kernel.
  ZqCurve();
  ZqCurve(const ZqCurve& other);
  ZqCurve& operator=(const ZqCurve& other);
  ~ZqCurve() override;

  // The object as a curve, or null when it is not one (or is null).
  static ZqCurve* Cast(ZqObject* object);
  static const ZqCurve* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kCurve; }
  ZqObject* Copy() const override;
  bool IsValid() const override;

  // The parameter range. A trimmed curve may report an empty range (start >= end). eNoResult, both 0,
  // for a curve without geometry.
  virtual ZqI::errCode ParameterRange(double& start, double& end) const;
  // The point at u (eOutOfRange outside the range of a non-periodic curve).
  virtual ZqI::errCode Evaluate(double u, TqGePoint3d& point) const;
  // The point and the first derivative at u.
  virtual ZqI::errCode EvaluateDerivative(double u, TqGePoint3d& point, TqGeVector3d& tangent) const;
  // The point and the first and second derivatives at u.
  virtual ZqI::errCode EvaluateSecondDerivative(double u, TqGePoint3d& point, TqGeVector3d& d1,
                                                TqGeVector3d& d2) const;
  // The unit principal normal at u; where the curve is straight, a unit vector perpendicular to the
  // tangent (no failure). eNoResult where the tangent vanishes.
  virtual ZqI::errCode EvaluateNormal(double u, TqGeVector3d& normal) const;
  // Whether the curve can be evaluated at u (always for a periodic curve; never for an empty range).
  virtual bool IsValidParameter(double u) const;
  // The end u belongs to: the end nearer in parameter (ties go to the start).
  virtual ZqI::errCode GetEndId(double u, ZqCurveEndId& end) const;
  // Applies any affine matrix in place (mirrors and non-uniform scale included). eBadInput for a
  // non-affine or non-finite matrix, eOutOfRange when the moved curve would leave the coordinate range
  // (kZqMaxCoordinate); the curve is unchanged on failure.
  virtual ZqI::errCode Transform(const TqGeMatrix3d& m);
  // Reverses the direction in place, keeping the parameter range: old u is start + end - u.
  virtual ZqI::errCode Reverse();
  // Makes the closed curve start at u (the same closed shape); eBadInput for an open curve.
  virtual ZqI::errCode MakeParameterStart(double u);
  // Periodic, or the two ends within the global tolerance (TqGeContext::gTol).
  virtual bool IsClosed() const;
  virtual bool IsPeriodic() const;
  // Degree + 1; 0 without geometry.
  virtual int Order() const;
  // Number of control vertices, a periodic curve's wrapped ones included.
  virtual int AllNumberOfCV() const;
  // The NURBS form: order, rational flag (0/1), the control vertices (a periodic curve's distinct ones)
  // and the flat knots (open: numCV + order values; periodic: one period, each knot repeated by its
  // multiplicity). The arrays are replaced. Curves that are not B-splines give their exact B-spline.
  virtual ZqI::errCode NurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                                      int& numKnots, TqArray<double>& knots) const;
  // Re-space the knots from the control polygon (chord length, centripetal, uniform), keeping the
  // control vertices and the parameter range; periodic curves get uniform knots in every mode.
  virtual ZqI::errCode SetChordLengthKnots();
  virtual ZqI::errCode SetCentripetalKnots();
  virtual ZqI::errCode SetUniformKnots();
  // Non-zero when the point at u is at least as near the start point as the end point.
  virtual int PointNearestToStart(double u) const;
  // A new CV curve of the same shape and parametrisation (exact for B-splines and trimmed B-splines);
  // null when none can be made. The caller owns it.
  virtual ZqCVCurve* ToCVCurve() const;

 protected:
  bool SaveBody(ZqWriter& out) const override;
  bool LoadBody(ZqReader& in, uint32_t version, int kind) override;
  bool AcceptsKind(int kind) const override;

  // The curve's own OCCT geometry (kernel only), built first when the curve still holds the record it
  // was loaded from; null for kinds with another representation, and for a record whose build found
  // no memory (the record is then kept). Every use of the geometry goes through here.
  ZqCurveGeom* Geom() const {
    if (m_record) Build();
    return m_geom.get();
  }
  // Geom() when it holds a curve, else null.
  ZqCurveGeom* ValidGeom() const;
  // Replaces the geometry (a record not yet built included).
  void SetGeom(std::unique_ptr<ZqCurveGeom> geom);
  // Takes a record read by ZqOcct::ReadCurveBlock in place of the geometry, to be built on first use.
  void SetRecord(std::unique_ptr<ZqCurveBlock> record);
  // The record the curve was loaded from while its geometry is not built; null once it is (or never was
  // loaded). What it answers is what the built curve would.
  const ZqCurveBlock* Record() const { return m_record.get(); }
  // The B-spline body: the record and fit data (ZqOcct::WriteCurveBody), from the record when it was not
  // built and saves as read.
  bool SaveCurveBody(ZqWriter& out, const ZqFitRecord& fit) const;
  // Which knot spacing SetXxxKnots applies.
  enum class KnotSpacing { kChordLength, kCentripetal, kUniform };
  virtual ZqI::errCode RespaceKnots(KnotSpacing spacing);

 private:
  friend struct ZqCurveAccess;
  // Builds the geometry from m_record and drops the record; leaves both as they are when that fails.
  void Build() const noexcept;

  // A loaded curve keeps its checked record (one small block) and builds the OCCT curve and evaluators
  // only when something needs them: most loaded curves are only asked their counts and saved again.
  // Const queries build, so both are mutable; the library is single-threaded (as the span evaluator's
  // lazy build already assumes). At most one of the two is set.
  mutable std::unique_ptr<ZqCurveGeom> m_geom;
  mutable std::unique_ptr<ZqCurveBlock> m_record;
};
