// ZqI builders of lofted surfaces: the skinned surface through an ordered list of section curves (the
// U-loft), the curve-network surface through crossing U and V curves (the UV-loft, a Gordon surface),
// and the iso-curve a loft gains when a section is added at a parameter. Every builder returns eOk (0)
// on success, sets its output to null on entry and assigns it only on success; it copies what it needs
// from its inputs and keeps no pointer to them. The caller owns what it is handed. The numeric core is
// ZqLoftMath.h.
#pragma once

#include "host/Tab.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqCurve;
class ZqSurface;

namespace ZqI {

// The parameter direction of a surface: 0 along U, 1 along V.
enum ParamDir : int { kParamU = 0, kParamV = 1 };

// The skinned surface through the section curves, in list order (at least 2). The list direction is
// U: section k is the surface's iso-curve at u = u_k, where u_0 = 0 < u_1 < ... <= 1 are the averaged
// chord lengths between the sections' control vertices (kept as the surface's fit parameters in U); V
// runs along the sections over [0, 1]. In U the surface is a cubic spline through the sections with a
// double knot at every u_k, so every section is met exactly, and it is C2 across the sections where
// the cross tangents are left to the builder; in V it has the sections' highest degree and the union of
// their knots. Rational sections stay exact (their homogeneous control vertices are interpolated).
// Per section k (every table holds one entry per curve; past the end of a shorter table the defaults
// hold: no reversal, the seam where the curve starts, no surface tangents, no flip, tension 1.0):
// - reverse[k] != 0: the section runs the other way along V.
// - start[k]: a parameter of curve k as given; on a closed curve the section starts (v = 0) at the
//   point at start[k] (its seam moves there), then runs forward or reversed. Ignored on an open curve,
//   and at the curve's own start.
// - useSurfaceTangents[k] != 0, for a curve on a surface (kinds 105, 106): the cross tangent (the U
//   derivative) of the loft at the section lies in that surface's tangent plane, across the curve,
//   with the speed the loft has there without it; it leaves the surface towards the neighbouring
//   sections. No effect on other kinds of curves.
// - flipTangents[k] != 0: with useSurfaceTangents, the cross tangent leaves the surface on the other
//   side (it points back over the surface). No effect otherwise.
// - tension[k] (not clamped; default 1.0): the cross tangent at the section is multiplied by it; 1.0
//   keeps it, 0.0 makes the loft stop there (a flat spot), a negative value turns it back. A tension
//   changes the surface only between the section and its two neighbours, and the cross tangent at no
//   other section.
// - tolerance (the argument after the tables): the distance within which two sections count as one
//   (every control vertex within it of its counterpart, after compatibility). With closeLoft a last
//   section that coincides with the first is taken as the closure and dropped; two consecutive
//   sections that coincide are refused. 0.0 or less stands for the global point tolerance
//   (TqGeContext::gTol).
// - autoAlign != 0: the first section keeps its reverse and start; every following one is reversed or
//   not, and (when closed) started, so that the sum of squared distances between equally spaced points
//   of it and of the previous section is least, which minimises the twist; a closed one's seam then goes
//   to its point nearest the previous section's start. Their reverse and start entries are not used.
// - closeLoft != 0: the surface is periodic in U, the last section followed by the first again (the
//   seam at u = 0 is as smooth as the rest).
// eBadInput for fewer than 2 curves, a missing curve or one without geometry, and for consecutive
// sections that coincide; eNoResult when the sections cannot be made compatible.
KX_KERNEL_API errCode CreateULoftSurface(const Tab<ZqCurve*>& curves, const Tab<int>& reverse,
                                         const Tab<double>& start, const Tab<int>& useSurfaceTangents,
                                         const Tab<int>& flipTangents, const Tab<double>& tension,
                                         double tolerance, int autoAlign, int closeLoft, ZqSurface*& out);

// The curve a loft gains at param: the iso-curve of surface at u = param (dir kParamU: a new section
// of a U-loft, a new U curve of a UV-loft) or at v = param (kParamV: a new V curve), as a new CV curve
// (kind 101), and index, the position it takes in curves (the loft's list in that direction): the number
// of the surface's fit parameters in that direction below param when it keeps one per curve, else the
// number of curves whose middle lies below param on the surface (nearest points). A periodic direction
// folds param into its period. eBadInput for a missing surface or a param that is not finite,
// eOutOfRange for a param outside an open direction's range; newCurve null and index unchanged then.
KX_KERNEL_API errCode GenerateAdditionalLoftSurfaceCurve(double param, const ZqSurface* surface,
                                                         const Tab<ZqCurve*>& curves, ZqCurve*& newCurve,
                                                         int& index, ParamDir dir);

// The curve-network (Gordon) surface through the U curves and the V curves (at least 2 of each): every
// U curve must meet every V curve (within the global point tolerance TqGeContext::gTol). The families
// may come in any order and direction: U curves are ordered by where they cross the first V curve, V
// curves by where they cross the first U curve, and each curve is turned to run with the others. The
// surface spans from the first to the last curve of each family (parts of a curve beyond its first or
// last crossing are left out): U curve k is its iso-curve at u = u_k, V curve l at v = v_l, where u_k
// and v_l are the crossing parameters averaged over the other family and normalised onto [0, 1] (kept
// as fit parameters in U and V). It is the skin of the U curves plus the skin of the V curves minus the
// tensor-product spline through the crossing points, made compatible and added control vertex by
// control vertex; every curve is reparametrised piecewise linearly between its crossings (exactly, by
// knots at the crossings where needed) so that the crossings share their parameters. The U curves are
// met exactly; the V curves within the distance between the curves at the crossings, exactly when the
// curves are not rational. eBadInput for fewer than 2 curves of a family, a missing curve or one without
// geometry, curves that do not meet, or crossings that do not follow one order along every curve.
KX_KERNEL_API errCode CreateUVLoftSurface(const Tab<ZqCurve*>& uCurves, const Tab<ZqCurve*>& vCurves,
                                          ZqSurface*& out);

}  // namespace ZqI
