// The kernel's seam to OCCT (private to the kernel; the only header that pulls OCCT in for everyone
// else in this folder): the exception fence every entry point runs in, conversions between the TqGe
// primitives and gp, the application of any affine TqGeMatrix3d to OCCT curves and surfaces, and the
// conversions between OCCT B-splines and the saved records of ZqPersist.h.
#pragma once

#include <Geom2d_BSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfInteger.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <exception>
#include <gp_GTrsf.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <memory>
#include <new>
#include <vector>

#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePoint2d.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"
#include "kernel/ZqObject.h"
#include "kernel/ZqPersist.h"

namespace ZqOcct {

// Runs body (returning ZqI::errCode) and turns every exception into a non-zero code, so nothing leaves
// the kernel. Callers null their outputs before and assign them only on eOk.
template <class Body>
ZqI::errCode Fence(Body&& body) noexcept {
  try {
    return body();
  } catch (const Standard_Failure&) {
    return ZqI::eInternal;
  } catch (const std::bad_alloc&) {
    return ZqI::eInternal;
  } catch (const std::exception&) {
    return ZqI::eInternal;
  } catch (...) {
    return ZqI::eInternal;
  }
}

// Runs body (returning T) and answers onFailure when it throws.
template <class T, class Body>
T FenceValue(T onFailure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

inline gp_Pnt ToGp(const TqGePoint3d& p) { return gp_Pnt(p.x, p.y, p.z); }
inline gp_Vec ToGp(const TqGeVector3d& v) { return gp_Vec(v.x, v.y, v.z); }
inline gp_Pnt2d ToGp(const TqGePoint2d& p) { return gp_Pnt2d(p.x, p.y); }
inline TqGePoint3d ToGe(const gp_Pnt& p) { return TqGePoint3d(p.X(), p.Y(), p.Z()); }
inline TqGeVector3d ToGe(const gp_Vec& v) { return TqGeVector3d(v.X(), v.Y(), v.Z()); }
inline TqGePoint2d ToGe(const gp_Pnt2d& p) { return TqGePoint2d(p.X(), p.Y()); }

// How a matrix acts: kInvalid for non-finite entries or a last row other than (0, 0, 0, 1).
enum class MatrixForm { kInvalid, kSimilarity, kAffine };

// Classifies m; for a similarity (orthogonal times a uniform scale whose cube is a normal double, mirrors
// included) trsf receives the equivalent gp_Trsf. Everything else affine is kAffine.
MatrixForm Classify(const TqGeMatrix3d& m, gp_Trsf* trsf);
// p' = M p.
gp_Pnt Apply(const TqGeMatrix3d& m, const gp_Pnt& p);

// Applies any affine m to the curve in place: similarities through Geom_Curve::Transform, anything else
// on the curve's B-spline form with every pole mapped (weights unchanged; a non-B-spline curve is
// replaced by its B-spline). eOutOfRange when a pole leaves the coordinate range of a record
// (kZqMaxCoordinate; the curve is then unusable: transform a copy). Throws only what OCCT throws; run inside
// Fence.
ZqI::errCode TransformCurve(Handle(Geom_Curve) & curve, const TqGeMatrix3d& m);
// The same for surfaces.
ZqI::errCode TransformSurface(Handle(Geom_Surface) & surface, const TqGeMatrix3d& m);
// Maps every pole of the B-spline through m, weights unchanged.
void MapPoles(const Handle(Geom_BSplineCurve) & curve, const TqGeMatrix3d& m);
void MapPoles(const Handle(Geom_BSplineSurface) & surface, const TqGeMatrix3d& m);

// Flat knots as saved (ZqCurveRecord's convention) from distinct knots and multiplicities, and back.
// The reverse conversion answers false when the flat knots do not fit the degree and pole count.
std::vector<double> FlatKnots(const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults);
bool UniqueKnots(const std::vector<double>& flat, int degree, bool periodic, int nPoles,
                 Handle(TColStd_HArray1OfReal) & knots, Handle(TColStd_HArray1OfInteger) & mults);
// The same split into plain vectors, for builders that hand OCCT views of them (no handle arrays).
bool UniqueKnots(const std::vector<double>& flat, int degree, bool periodic, int nPoles,
                 std::vector<double>& knots, std::vector<int>& mults);

// The record of a 3-D B-spline curve, and the curve of a record (null when the record is inconsistent).
ZqCurveRecord ToRecord(const Handle(Geom_BSplineCurve) & curve);
Handle(Geom_BSplineCurve) CurveFromRecord(const ZqCurveRecord& rec);
// curve->Segment(a, b) with a knot tolerance below the curve's narrowest knot gap: with OCCT's default
// tolerance two close knots are taken for one, and its knot insertion then throws (leaking its work
// arrays on the way out).
void SegmentCurve(const Handle(Geom_BSplineCurve) & curve, double a, double b);
// 2-D forms: x, y carry (u, v); z (per pole) is written from zs (may be null: 0) and read back into zs.
ZqCurveRecord ToRecord(const Handle(Geom2d_BSplineCurve) & curve, const std::vector<double>* zs);
Handle(Geom2d_BSplineCurve) Curve2dFromRecord(const ZqCurveRecord& rec, std::vector<double>* zs);
// The saved body of a 3-D curve: its record, then its fit data (ZqFitRecord; empty when none).
void WriteCurveBody(ZqWriter& out, const Handle(Geom_BSplineCurve) & curve, const ZqFitRecord& fit);
// The same from a block that was not built (its record, as the built curve would write it).
void WriteCurveBody(ZqWriter& out, const ZqCurveBlock& block, const ZqFitRecord& fit);
// Reads a body written by WriteCurveBody: the checked record in one block, not yet built, with fit
// receiving the fit data; null (and in failed) for damaged data and for every record OCCT would refuse
// to build, so that a block read here always builds (memory allowing). The block's fields are those the
// built curve gives back (equal knots take one value; a rational record whose weights are all one value
// is the non-rational curve it builds), and it saves as read unless its weights are so nearly equal that
// OCCT's tolerance decides whether the curve is rational.
std::unique_ptr<ZqCurveBlock> ReadCurveBlock(ZqReader& in, ZqFitRecord& fit);
// The curve of a block read by ReadCurveBlock; null only when OCCT could not allocate it.
Handle(Geom_BSplineCurve) CurveFromBlock(const ZqCurveBlock& block);
// Surfaces (fit parameters are not part of the OCCT surface; the caller keeps them).
// Weight of pole (i, j), 1-based. A non-rational surface's weights are 1; its table is not read, because
// OCCT may leave it 0 after SetUNotPeriodic.
double SurfaceWeight(const Handle(Geom_BSplineSurface) & surface, int i, int j);
ZqSurfaceRecord ToRecord(const Handle(Geom_BSplineSurface) & surface);
Handle(Geom_BSplineSurface) SurfaceFromRecord(const ZqSurfaceRecord& rec);

}  // namespace ZqOcct
