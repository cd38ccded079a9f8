// ZqI builders of swept and blended surfaces: section curves swept along one rail (kept in a frame that
// travels along it) or between two rails (scaled so their ends ride on both), the matrices that move a
// section onto the rail(s) before a sweep, and the surface filling three or four boundaries, curves or
// surface edges (meeting the surfaces tangentially). Every builder returns eOk (0) on success, sets its
// output to null on entry and assigns it only on success; it copies what it needs from its inputs and
// keeps no pointer to them. The caller owns what it is handed.
#pragma once

#include "geom/TqGeMatrix3d.h"
#include "geom/TqGeVector3d.h"
#include "host/Tab.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"
#include "kernel/ZqSurfaceEdgeId.h"

class ZqCurve;
class ZqSurface;

namespace ZqI {

// How the sections of a one-rail sweep turn along the rail.
enum SweepType : int {
  kSweepDefault = 0,   // a rotation-minimising frame: the sections turn with the rail's tangent only
  kSweepParallel = 1,  // the sections keep their orientation (they are translated along the rail)
  kSweepUpVector = 2,  // the sections turn with the tangent about the up vector and stay upright against it
};

// The surface of the sections (at least 1) swept along the rail. U runs along the rail over [0, 1] (the
// rail's parameter normalised), V along the sections over [0, 1]. Each section is placed at the rail
// point nearest the centre of its control vertices; there the surface passes through it exactly (its
// u is kept as the surface's fit parameter in U, in list order, when the sections follow the rail).
// Between sections their shapes, taken in the travelling frame, are blended linearly along the rail;
// before the first and after the last the nearest section is carried on, so one section gives a
// constant-section sweep. The frame is that of sweepType; up (kSweepUpVector only) is the axis to stay
// upright against, and a zero up vector or one along the rail's tangent falls back to the previous
// frame. The surface is a C2 cubic spline in U through the placed sections at stations spaced along the
// rail's knot spans (straight rails are reproduced exactly); one section swept parallel is exactly the
// translation surface, the tensor product of the rail and the section. reverse[k] and start[k]
// are as for CreateULoftSurface (missing entries: no reversal, the seam where the curve starts). The
// sections are made compatible as for a loft. eBadInput for a missing rail or section or one without
// geometry; eNoResult when the sections cannot be made compatible.
KX_KERNEL_API errCode Create1RailSweepSurface(const ZqCurve* rail, const Tab<ZqCurve*>& sections,
                                              const Tab<int>& reverse, const Tab<double>& start,
                                              int sweepType, const TqGeVector3d& up, ZqSurface*& out);

// The translation that moves a section onto the rail before a sweep. location 0: onto the rail's start,
// 1: onto its end, 2 (any other): onto the rail point nearest the section. The section end nearer that
// point is the one moved onto it; flip is 1 when that is the section's end (the caller reverses the
// moved section so that it starts on the rail), else 0. railParam receives the rail parameter of the
// point. eBadInput for a missing curve or one without geometry (matrix identity, railParam 0, flip 0).
KX_KERNEL_API errCode OneRailSweepSnapMatrix(const ZqCurve* rail, const ZqCurve* section, int location,
                                             TqGeMatrix3d& matrix, double& railParam, int& flip);

// The surface of the sections (at least 1) swept between two rails. U runs along the rails over [0, 1]
// by normalised arc length (the station u lies at the fraction u of each rail's length; a second rail
// running against the first is used reversed), V along the sections over [0, 1]. At every station the
// section is mapped by the similarity (scale != 0: one factor, the ratio of the rail distance to the
// section's end distance) or by the stretch along the chord only (scale == 0: the section keeps its
// size across) that puts its start on rail 1 and its end on rail 2. The frame at a station has the chord
// between the rails as first axis and, as second, the rails' mean tangent made perpendicular to the
// chord; parallel != 0 keeps the mean tangent of the first section's station throughout instead, so
// rails that are translates of each other give a translation sweep. Each section is placed at the
// station of the nearest point of rail 1 to its start and met exactly there; between sections their
// shapes in the frame are blended linearly, before the first and after the last the nearest is carried
// on. The ends lie on the rails exactly at every station and within the cubic spline's interpolation
// error between them. One section with parallel between rails that are translates of each other (same
// knots and weights) gives exactly the translation surface along rail 1, U then being the rails'
// normalised parameter. reserved is not used (pass 0). reverse and start as for the one-rail sweep.
// eBadInput for a missing rail or section, one without geometry, a section whose ends coincide or rails
// that touch at a station; eNoResult when the sections cannot be made compatible.
KX_KERNEL_API errCode Create2RailSweepSurface(const ZqCurve* rail1, const ZqCurve* rail2, int reserved,
                                              const Tab<ZqCurve*>& sections, const Tab<int>& reverse,
                                              const Tab<double>& start, int parallel, int scale,
                                              ZqSurface*& out);

// The similarity (rotation of the least angle, uniform scale, translation) that puts a section's ends on
// the two rails before a two-rail sweep. location 0: onto both rails' starts, 1: both ends, 2 (any
// other): the rail points nearest the section's ends. flip is 1 when the section's end goes onto rail 1
// (the caller reverses the mapped section), else 0; param1 and param2 receive the rail parameters.
// eBadInput for a missing curve, one without geometry or a section whose ends coincide.
KX_KERNEL_API errCode TwoRailSweepSnapMatrix(const ZqCurve* rail1, const ZqCurve* rail2,
                                             const ZqCurve* section, int location, TqGeMatrix3d& matrix,
                                             double& param1, double& param2, int& flip);

// The surface filling 3 or 4 boundaries that meet end to end in a closed chain, in any order and
// direction. objects[k] is a curve, or a surface whose edge edges[k] (1 u-low .. 4 v-high of its
// parameter box; for a sheet, of its base surface) is the boundary; the blend meets a surface edge with
// tangent continuity (its normals match the surface's along the edge). The surface meets each boundary
// within about 1e-4 of the boundaries' size. eBadInput for a count other than 3 or 4, a missing object or
// one without geometry, a surface without a box edge id (trim edges are not supported) or fewer edge ids
// than objects; eNoResult when the boundaries do not form a chain.
KX_KERNEL_API errCode CreateNSidedBlendSurface(const Tab<ZqObject*>& objects,
                                               const Tab<ZqSurfaceEdgeId>& edges, ZqSurface*& out);

// A boundary edge of a surface as a new CV curve (kind 101): edge 1 (u-low) and 2 (u-high) run along V
// at the low and high u of the parameter box, 3 (v-low) and 4 (v-high) along U; a sheet gives its base
// surface's box edges. eBadInput for a missing surface or one without geometry, eNotSupported for the
// none id and trim edges.
KX_KERNEL_API errCode CreateEdgeCurve(const ZqSurface* surface, const ZqSurfaceEdgeId& edge, ZqCurve*& out);

}  // namespace ZqI
