// ZqCVSurface (kind 201): the kernel's NURBS surface defined by its control-vertex grid, orders and
// knots (open or periodic per direction, rational or not). Control vertices are read by (i, j) with
// i along U and set in bulk (BeginCVMods / SetControlVertexInner / EndCVMods). Structural edits (degree,
// knots, inserting and removing rows (U) and columns (V), refitting, knot spacing, closing and opening,
// extending at an edge) are whole-or-nothing: a refused edit answers a non-zero code and leaves the
// surface as it was. None is allowed while a bulk edit is open (eNotSupported); on an empty surface each
// answers eNoResult. Edits that change the shape drop the fit parameters of an interpolated surface.
#pragma once

#include <utility>
#include <vector>

#include "kernel/ZqExport.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"

struct ZqSurfaceRecord;

class KX_KERNEL_API ZqCVSurface : public ZqSurface {
 public:
  // An empty CV surface (IsValid false) ready to Load or be filled by a builder.
  ZqCVSurface() = default;
  ZqCVSurface(const ZqCVSurface& o);

  static ZqCVSurface* Cast(ZqObject* object);
  static const ZqCVSurface* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kCVSurface; }
  ZqObject* Copy() const override;
  // A copy that shares the OCCT surface instead of copying it: cheaper when one side is only read.
  // Either side behaves as a copy of its own (an edit of one copies the shared surface first and never
  // reaches the other). Null without memory.
  ZqCVSurface* SharingCopy() const;
  // True when the surface holds a NURBS surface.
  bool IsValid() const override;

  // Distinct control vertex counts (periodic directions without their wrapped vertices); 0 when empty.
  int NumberOfCVInU() const;
  int NumberOfCVInV() const;
  // Degree + 1 per direction; 0 when empty.
  int OrderInU() const;
  int OrderInV() const;
  // Control vertex (i, j), 0-based; a default vertex outside the grid.
  ZqControlVertex ControlVertex(int i, int j) const;

  // Starts a bulk edit: SetControlVertexInner only records until EndCVMods applies all at once.
  void BeginCVMods();
  // Sets vertex (i, j) to cv (position and weight). eOutOfRange outside the grid, eBadInput for a null
  // cv, non-finite values or a weight <= 0. Outside a bulk edit the vertex is applied at once.
  ZqI::errCode SetControlVertexInner(int i, int j, const ZqControlVertex* cv);
  // Applies the recorded vertices and ends the bulk edit.
  ZqI::errCode EndCVMods();

  // Gives U (V) the degree on the same control vertices: both counts are kept, the shape changes, the
  // range is kept. eOutOfRange for a degree outside 1 .. min(NumberOfCVInU() - 1, 25).
  ZqI::errCode ChangeUDegree(int degree);
  ZqI::errCode ChangeVDegree(int degree);
  // Refines: inserts the knot u (v) once, keeping the shape; one row (column) more, the ones near the
  // knot move. eOutOfRange for a parameter off an open direction's range or at its ends, eNotSupported
  // for a knot already of full multiplicity (the degree), eBadInput for a non-finite one.
  ZqI::errCode AddUKnot(double u);
  ZqI::errCode AddVKnot(double v);
  // Adds exactly one row of control vertices (i fixed) near u and answers its index (unchanged on
  // failure): the middle one of the rows knot insertion at u would change is the new one, every other
  // row keeps its vertices and order. The shape is kept away from u. Errors as AddUKnot. InsertVCVs adds
  // one column (j fixed) the same way.
  ZqI::errCode InsertUCVs(double u, int& row);
  ZqI::errCode InsertVCVs(double v, int& column);
  // Removes exactly row i (column j); the others keep their vertices, the knots of that direction are
  // made anew. eOutOfRange for a bad index, eNotSupported when fewer than the order would remain.
  ZqI::errCode RemoveControlPointsInU(int i);
  ZqI::errCode RemoveControlPointsInV(int j);
  // Refits the surface with exactly nU x nV control vertices spread evenly over it (least squares through
  // a grid of samples at chord-length parameters, open edges fitted to the edge curves), same degrees,
  // closure and ranges, no longer rational. eOutOfRange for a count below the order, above 32767, or
  // nU x nV above 250,000.
  ZqI::errCode RedistributeControlPoints(int nU, int nV);
  // Refits as above with the fewest control vertices found (per direction) whose fit stays within the
  // tolerance (a distance) of the surface at every sample. eBadInput for a tolerance that is not
  // positive, eNoResult when 256 x 256 vertices do not meet it.
  ZqI::errCode RedistributeControlPoints(double tolerance);
  // Re-space both directions' knots from the control net (chord length, its square root, evenly; the
  // parameters averaged over the rows or columns), every control vertex and both ranges kept; periodic
  // directions get uniform knots in every mode.
  ZqI::errCode SetChordLengthKnots();
  ZqI::errCode SetCentripetalKnots();
  ZqI::errCode SetUniformKnots();
  // Closes U (V): the rows become periodic ones on uniform knots over the same range (when the first and
  // last rows coincide the last is dropped). A closed direction is left as it is (eOk).
  ZqI::errCode ChangeToPeriodicInU();
  ZqI::errCode ChangeToPeriodicInV();
  // Opens a closed U (V) on the same rows (row 0 first) with clamped uniform knots; an open direction is
  // left as it is (eOk).
  ZqI::errCode ChangeToOpenInU();
  ZqI::errCode ChangeToOpenInV();
  // Grows the surface across an edge of its parameter box (ZqSurfaceEdgeId 1 u-low .. 4 v-high) by
  // distance: every iso-line across the edge goes on straight along its direction there for exactly
  // distance, tangent-continuous at the old edge; the old region keeps its points and parameters.
  // eOutOfRange for another edge id, eBadInput for a distance that is not positive and finite,
  // eNotSupported across a closed direction, eNoResult when the edge has no direction to go on in.
  ZqI::errCode Extend(const ZqSurfaceEdgeId& edge, double distance);

 private:
  ZqCVSurface(const ZqCVSurface& o, ShareGeometryTag tag);

  // Runs edit (record in, record out, code) on the surface's record and replaces the surface with the
  // result when it answers eOk and makes a surface; fit parameters are kept only when keepFit says the
  // shape and parametrisation are unchanged.
  template <class Edit>
  ZqI::errCode EditRecord(bool keepFit, Edit&& edit);

  struct Pending {
    int i, j;
    ZqControlVertex cv;
  };
  std::vector<Pending> m_pending;
  bool m_inMods = false;
};
