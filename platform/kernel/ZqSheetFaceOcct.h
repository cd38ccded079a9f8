// Private to the kernel (includes OCCT; never include it from a public header): the trimmed face of a
// sheet surface as OCCT topology, built from the base surface and its uv loops, and its mesh through
// BRepMesh_IncrementalMesh read back into a neutral ZqTessPatch.
#pragma once

#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>
#include <vector>

#include "kernel/ZqGridTessellator.h"

// One trim loop in the surface's parameter space: its edges in order, end to end.
struct ZqOcctLoop {
  bool outer = false;  // true: the outer boundary; false: a hole
  std::vector<Handle(Geom2d_Curve)> edges;
};

// Signed area in uv of a loop of edges (counter-clockwise positive), from 64 samples per edge; null
// edges are skipped. May throw OCCT exceptions: call inside a fence.
double ZqLoopSignedArea(const std::vector<Handle(Geom2d_Curve)>& edges);

// Whether every edge lies inside the parameter box [u0, u1] x [v0, v1] grown by tol (a box of the
// curve itself, not of its control points). May throw OCCT exceptions: call inside a fence.
bool ZqLoopWithinBox(const std::vector<Handle(Geom2d_Curve)>& edges, double u0, double u1, double v0,
                     double v1, double tol);

// Builds the face: the outer loop when given (else the surface's natural boundary) and the holes;
// each wire is turned to the orientation its role needs. A null face when OCCT cannot build it (no throw).
TopoDS_Face ZqBuildSheetFace(const Handle(Geom_Surface) & surface, const std::vector<ZqOcctLoop>& loops);

// The face's box in (u, v), from its trim curves. False for a null face.
bool ZqSheetFaceUVBox(const TopoDS_Face& face, double& u0, double& u1, double& v0, double& v1);

// Mesher settings, absolute.
struct ZqSheetMeshParams {
  double deflection = 1e-3;      // chordal deflection, model units
  double angle = 0.5;            // angular deflection, radians
  double minSize = 0.0;          // smallest edge the mesher may make; 0 lets the mesher choose
  double edgeDeflection = 1e-3;  // the trim boundaries' chordal deflection
  double edgeAngle = 0.5;        // the trim boundaries' angular deflection, radians
  // The mesher is stopped after this many progress checks (it makes about one per node it inserts,
  // so this bounds its work whatever the face); 0: no limit.
  long maxSteps = 0;
};

enum class ZqSheetMeshStatus {
  kMeshed,   // out holds the mesh
  kFailed,   // the mesher failed or gave no triangles
  kStopped,  // the mesher reached maxSteps; out is empty
};

// Meshes the face into out (cleared first): vertices, their (u, v), normals of the surface (negated
// with reverse) and triangles wound counter-clockwise about the normals; only boundary edges are
// visible.
ZqSheetMeshStatus ZqMeshSheetFace(const TopoDS_Face& face, const Handle(Geom_Surface) & surface,
                                  const ZqSheetMeshParams& params, bool reverse, ZqTessPatch& out);

class ZqEdge;
class ZqSheetSurface;

struct ZqSheetAccess {
  // The sheet's face on its base surface and non-natural loops, built on first use after a change; a
  // null face when it cannot be built.
  static const TopoDS_Face& Face(const ZqSheetSurface& sheet);
  // The curve of an edge, its knots mapped onto [0, 1]; null for an invalid edge.
  static Handle(Geom2d_BSplineCurve) EdgeCurve(const ZqEdge& edge);
};
