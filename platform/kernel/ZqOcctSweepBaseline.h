// ZqOcctSweepBaseline: OCCT's own sweep and constrained filling run on kernel curves, so benchmarks can
// measure the kernel's sweeps and blends against them in the same run without seeing OCCT themselves.
// Nothing else in the system uses them.
#pragma once

#include <vector>

#include "kernel/ZqExport.h"

class ZqCurve;
class ZqSurface;

class KX_KERNEL_API ZqOcctSweepBaseline {
 public:
  // GeomFill_Sweep of the sections along the rail (GeomFill_Location approximation, C2, degree <= 10,
  // <= 30 segments) with the frame of GeomFill_Fixed (fixedTrihedron: the sections are translated) or
  // GeomFill_CorrectedFrenet. Each section is placed, as the kernel places it, at the rail point nearest
  // the centre of its control vertices and taken into the law's frame there; one section goes through
  // GeomFill_UniformSection, several through GeomFill_NSections. A new CV surface, or null on failure.
  static ZqSurface* Sweep(const ZqCurve& rail, const std::vector<const ZqCurve*>& sections,
                          bool fixedTrihedron);
  // GeomFill_ConstrainedFilling (degree <= 8, <= 10 segments) of 3 or 4 curve boundaries, each a
  // GeomFill_SimpleBound with tolerances 1e-5 and 1e-3. A new CV surface, or null on failure.
  static ZqSurface* Fill(const std::vector<const ZqCurve*>& boundaries);
};
