// The fit-point grid of a surface to a tolerance: the fewest evenly spaced samples (per direction, found
// by halving the spacing where the fit strays) whose interpolating fit-point surface lies within the
// tolerance of the surface, measured from the fit's mid-cell points to the nearest point of the surface.
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kernel/ZqISurfaces.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

// Most samples per direction the search goes to (2^8 + 1: eight halvings of the first spacing).
constexpr int kMaxSamples = 257;
constexpr int kFirstSamples = 4;

double Step(double lo, double hi, int k, int count) { return lo + k * (hi - lo) / (count - 1); }

bool SampleGrid(const ZqSurface& g, int nU, int nV, TqArray<TqGePoint3d>& out) {
  double u0, u1, v0, v1;
  g.ParameterRange(u0, u1, v0, v1);
  out = TqArray<TqGePoint3d>();
  out.setPhysicalLength(nU * nV);
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      TqGePoint3d p;
      if (g.Evaluate(Step(u0, u1, i, nU), Step(v0, v1, j, nV), p) != ZqI::eOk) return false;
      out.append(p);
    }
  return true;
}

// Distance from p to the nearest point of the surface; bound (a distance already known to some point
// of it) caps the answer where the projection finds nothing nearer.
double NearestDistance(GeomAPI_ProjectPointOnSurf& project, const TqGePoint3d& p, double bound) {
  project.Perform(gp_Pnt(p.x, p.y, p.z));
  if (project.IsDone() && project.NbPoints() > 0) return std::min(bound, project.LowerDistance());
  return bound;
}

// The largest distance of the fit's points half-way between its fit parameters along U (errU) and
// along V (errV) to the surface.
bool MeasureFit(const ZqSurface& g, const ZqSurface& fit, int nU, int nV, GeomAPI_ProjectPointOnSurf& project,
                double& errU, double& errV) {
  const std::vector<double>& pu = fit.FitParametersU();
  const std::vector<double>& pv = fit.FitParametersV();
  if (static_cast<int>(pu.size()) != nU || static_cast<int>(pv.size()) != nV) return false;
  double u0, u1, v0, v1;
  g.ParameterRange(u0, u1, v0, v1);
  errU = errV = 0.0;
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      for (int along = 0; along < 2; ++along) {
        const bool inU = along == 0;
        if ((inU && i + 1 >= nU) || (!inU && j + 1 >= nV)) continue;
        const double fu = inU ? 0.5 * (pu[i] + pu[i + 1]) : pu[i];
        const double fv = inU ? pv[j] : 0.5 * (pv[j] + pv[j + 1]);
        TqGePoint3d onFit, onSource;
        if (fit.Evaluate(fu, fv, onFit) != ZqI::eOk) return false;
        const double su = inU ? Step(u0, u1, 2 * i + 1, 2 * nU - 1) : Step(u0, u1, i, nU);
        const double sv = inU ? Step(v0, v1, j, nV) : Step(v0, v1, 2 * j + 1, 2 * nV - 1);
        if (g.Evaluate(su, sv, onSource) != ZqI::eOk) return false;
        const double d = NearestDistance(project, onFit, onFit.distanceTo(onSource));
        (inU ? errU : errV) = std::max(inU ? errU : errV, d);
      }
    }
  return true;
}

}  // namespace

namespace ZqI {

errCode GenerateSurfaceFitPointsUsingTolerance(const ZqSurface* g, double tolerance, int& nU, int& nV,
                                               TqArray<TqGePoint3d>& positions) {
  nU = nV = 0;
  positions = TqArray<TqGePoint3d>();
  if (g == nullptr || !g->IsValid() || !std::isfinite(tolerance) || tolerance <= 0.0) return eBadInput;
  return ZqOcct::Fence([&]() {
    double u0, u1, v0, v1;
    g->ParameterRange(u0, u1, v0, v1);
    GeomAPI_ProjectPointOnSurf project;
    project.Init(ZqSurfaceAccess::Surface(*g), u0, u1, v0, v1);
    int cu = kFirstSamples, cv = kFirstSamples;
    for (;;) {
      TqArray<TqGePoint3d> grid;
      if (!SampleGrid(*g, cu, cv, grid)) return eNoResult;
      ZqSurface* made = nullptr;
      if (CreateFitPntSurface(cu, cv, grid, made) != eOk) return eNoResult;
      const std::unique_ptr<ZqSurface> fit(made);
      double errU = 0.0, errV = 0.0;
      if (!MeasureFit(*g, *fit, cu, cv, project, errU, errV)) return eNoResult;
      if (errU <= tolerance && errV <= tolerance) {
        nU = cu;
        nV = cv;
        positions = grid;
        return eOk;
      }
      // Halving the spacing keeps every sample taken so far.
      if (errU > tolerance) cu = 2 * cu - 1;
      if (errV > tolerance) cv = 2 * cv - 1;
      if (cu > kMaxSamples || cv > kMaxSamples) return eNoResult;
    }
  });
}

}  // namespace ZqI
