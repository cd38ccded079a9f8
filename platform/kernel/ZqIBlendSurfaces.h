// ZqI builders that finish a model where surfaces meet or stop: the blend bridging two boundaries
// (surface edges or curves), the cap closing a closed boundary, and the rolling-ball fillet rounding
// the meeting of two surfaces together with the curves along which it touches them. Every builder
// returns eOk (0) on success, sets its outputs to null on entry and assigns them only on success; no
// exception leaves it. It copies what it needs and keeps no pointer to its inputs; the caller owns
// what it is handed.
#pragma once

#include "geom/TqGePoint2d.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"
#include "kernel/ZqSurfaceEdgeId.h"

class ZqCurve;
class ZqSurface;

namespace ZqI {

// The blend. Each input gives a boundary and a cross tangent along it:
// - a surface edge (edge ids 1 u-low .. 4 v-high of the untrimmed box; a sheet gives its base
//   surface's) gives the edge as the boundary and the surface's cross derivative leaving the surface
//   across the edge (-du at u-low, +du at u-high, -dv at v-low, +dv at v-high);
// - a curve gives itself as the boundary, started at its parameter start when it is closed (ignored on
//   an open curve and where not finite), and the chord toward the other boundary as the tangent.
// reverse (per input) runs the boundary the other way; reverseTangent turns its tangent around.
// Both boundaries are taken on [0, 1] and made compatible (one degree, one knot vector). The blend is
// a cubic in V between them: v = 0 is the first boundary (the surface in the mixed form), v = 1 the
// second, and U runs along both over [0, 1]. Its V derivative at a boundary is the input's tangent
// times tension x chord, the chord being the mean distance between the two boundaries; a surface
// edge's tangent is scaled by one factor along the whole edge (its mean length becomes 1), so the
// blend leaves the surface along the surface's own cross derivative (tangent continuity) exactly for
// non-rational surfaces, and within the collocation of the tangent at the control points' Greville
// abscissae for rational ones. A curve's tangent is the chord itself, so two curves with tensions 1
// give the ruled surface between them. Tensions are not clamped (a negative one turns the tangent).
// eBadInput for a missing input or one without geometry, an edge id other than 1..4, a non-finite
// tension, or boundaries that coincide (no chord); eNoResult when the boundaries cannot be made
// compatible.
KX_KERNEL_API errCode CreateBlendSurface(const ZqSurface* from, const ZqSurface* to,
                                         const ZqSurfaceEdgeId& fromEdge, const ZqSurfaceEdgeId& toEdge,
                                         int reverseFrom, int reverseTo, int reverseTangentFrom,
                                         int reverseTangentTo, double tensionFrom, double tensionTo,
                                         ZqSurface*& out);
// The mixed form: the surface edge is the first boundary (v = 0) and the curve the second; the flags
// and tensions are in this (surface, curve) order, whichever of the two the caller calls its from input.
KX_KERNEL_API errCode CreateBlendSurface(const ZqSurface* surface, const ZqCurve* curve,
                                         const ZqSurfaceEdgeId& edge, int reverseSurface, int reverseCurve,
                                         int reverseTangentSurface, int reverseTangentCurve,
                                         double tensionSurface, double tensionCurve, double curveStart,
                                         ZqSurface*& out);
// Two curves, each started at its own start parameter when closed.
KX_KERNEL_API errCode CreateBlendSurface(const ZqCurve* from, const ZqCurve* to, int reverseFrom,
                                         int reverseTo, int reverseTangentFrom, int reverseTangentTo,
                                         double tensionFrom, double tensionTo, double startFrom,
                                         double startTo, ZqSurface*& out);

// The cap of a closed boundary curve, started at its parameter s (a closed curve's seam; ignored where
// not finite): always a sheet (ZqSheetSurface) with one face whose one outer loop (type 0) has one edge,
// the boundary in the base surface's (u, v).
// - A planar boundary (every control vertex within 1e-7 of the boundary's size of one plane) caps to a
//   bilinear plane patch over the boundary's box in that plane, the normal (du x dv) the one about
//   which the boundary turns counter-clockwise; the trim edge is the boundary's exact image.
// - Any other boundary caps to a plate surface through it (tangent to nothing), trimmed by the
//   boundary's (u, v) image on it, the boundary met within 1e-3 of its size.
// eBadInput for a missing curve, one without geometry, an open one (ends more than the global point
// tolerance apart) or one enclosing no area; eNoResult when the plate cannot be built.
KX_KERNEL_API errCode CreateCapSurface(const ZqCurve* boundary, double s, ZqSurface*& out);

// The radius law of a fillet from r1 at its start to r2 at its end, over the normalised length of the
// fillet's spine.
enum VariableFilletType : int {
  kFilletConstant = 0,  // r1 throughout
  kFilletLinear = 1,    // r1 + (r2 - r1) t
  kFilletCubic = 2,     // r1 + (r2 - r1) (3 t^2 - 2 t^3): the radius starts and ends without slope
};

// The distance, relative to the radius, within which a constant-radius fillet of gently curved surfaces
// follows the rolling ball's true envelope.
constexpr double kFilletTolerance = 1e-6;

// The rolling-ball fillet between two surfaces, with the curves along which it touches them. The ball
// touches g1 and g2 on the sides facing each other's seed point (seed1 is a (u, v) on g1, seed2 on g2)
// and rolls along their meeting from the section nearest the seeds both ways until a touching point
// reaches the edge of its surface's parameter box. The fillet's V runs across the ball's arc from g1
// (v = 0) to g2 (v = 1), the short way round; U runs along the meeting over [0, 1]. Each section is a
// circular arc whose centre lies at the radius from both surfaces along their normals; between the
// computed sections the fillet is a C2 cubic spline through them. Sections are close enough (the
// spine's tangent and both normals turn at most 0.05 rad from one to the next) that a constant fillet
// of gently curved surfaces stays within kFilletTolerance of the true envelope (a quarter torus between
// a plane and a cylinder: 1.2e-7 r), and a straight meeting of planes is reproduced exactly (the quarter
// cylinder of two perpendicular planes). type selects the radius law
// (VariableFilletType) from r1 at u = 0 to r2 at u = 1; kFilletConstant uses r1 only. reserved is not used
// (pass 0). trim1 and trim2 are curves on g1 and g2 (kind 106) along the touching points, running
// across their parameter boxes: trimming g1 by trim1 (ZqI::CreateTrimmedSurface) keeps the part of g1
// the fillet joins onto, away from g2, and keepOther the strip under the fillet; the same for g2.
// eBadInput for a missing or empty surface, non-finite seeds, or a radius that is not finite or not
// above zero; eNoResult when no ball of the radius touches both surfaces near the seeds (parallel or
// too distant surfaces, a radius too large for the surfaces), when the rolling stops inside a box
// or comes back to where it started (a closed meeting, around a periodic surface).
KX_KERNEL_API errCode CreateFilletSurface(const ZqSurface* g1, const TqGePoint2d& seed1, const ZqSurface* g2,
                                          const TqGePoint2d& seed2, double r1, double r2, int reserved,
                                          VariableFilletType type, ZqSurface*& out, ZqCurve*& trim1,
                                          ZqCurve*& trim2);

}  // namespace ZqI
