// TessellateSurfaces: per surface, resolve its settings, mesh it (grid tessellator or the sheet face
// mesher), optionally weld, and append vertices, faces and texture channels to the host mesh.
#include "kernel/ZqTessellate.h"

#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <unordered_map>

#include "kernel/ZqGridTessellator.h"
#include "kernel/ZqMeshEstimate.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSheetFaceOcct.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqSurfaceOcct.h"
#include "kernel/ZqTextureSurface.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The homogeneous net and flat knots of a surface, periodic directions opened first.
struct Net {
  std::vector<double> ku, kv, pw;
  ZqNetView view;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // the box of the control vertices
  double diagonal = 0.0;
};

bool BuildNet(const Handle(Geom_BSplineSurface) & source, Net& net) {
  Handle(Geom_BSplineSurface) bs = source;
  if (bs->IsUPeriodic() || bs->IsVPeriodic()) {
    bs = Handle(Geom_BSplineSurface)::DownCast(source->Copy());
    if (bs->IsUPeriodic()) bs->SetUNotPeriodic();
    if (bs->IsVPeriodic()) bs->SetVNotPeriodic();
  }
  const int nU = bs->NbUPoles();
  const int nV = bs->NbVPoles();
  TColStd_Array1OfReal ku(1, nU + bs->UDegree() + 1);
  TColStd_Array1OfReal kv(1, nV + bs->VDegree() + 1);
  bs->UKnotSequence(ku);
  bs->VKnotSequence(kv);
  net.ku.assign(ku.begin(), ku.end());
  net.kv.assign(kv.begin(), kv.end());
  net.pw.resize(static_cast<size_t>(nU) * nV * 4);
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int i = 0; i < nU; ++i)
    for (int j = 0; j < nV; ++j) {
      const gp_Pnt p = bs->Pole(i + 1, j + 1);
      const double w = ZqOcct::SurfaceWeight(bs, i + 1, j + 1);
      double* q = &net.pw[(static_cast<size_t>(i) * nV + j) * 4];
      q[0] = p.X() * w;
      q[1] = p.Y() * w;
      q[2] = p.Z() * w;
      q[3] = w;
      const double c[3] = {p.X(), p.Y(), p.Z()};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], c[k]);
        hi[k] = std::max(hi[k], c[k]);
      }
    }
  std::copy_n(lo, 3, net.lo);
  std::copy_n(hi, 3, net.hi);
  net.diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                           (hi[2] - lo[2]) * (hi[2] - lo[2]));
  net.view = {bs->UDegree(), bs->VDegree(), nU, nV, net.ku.data(), net.kv.data(), net.pw.data()};
  return true;
}

ZqGridTessParams GridParams(const TessApprox& s, double diagonal) {
  ZqGridTessParams p;
  p.maxTris = std::max(0, s.maxTris);
  if (s.type == 0) {
    p.adaptive = false;
    p.uPerSpan = std::clamp(s.uSteps, 0, 1023) + 1;
    p.vPerSpan = std::clamp(s.vSteps, 0, 1023) + 1;
    return p;
  }
  const bool spatial = s.type != 2;
  const bool curvature = s.type != 1;
  p.adaptive = true;
  p.chord = curvature && s.dist > 0.0f ? s.dist * 1e-3 * diagonal : 0.0;
  p.angle = curvature && s.angle > 0.0f ? s.angle * kDegToRad : 0.0;
  p.maxEdge = spatial && s.edge > 0.0f ? s.edge * 1e-3 * diagonal : 0.0;
  const int minSub = std::clamp(s.minSub, 0, 10);
  const int maxSub = std::clamp(s.maxSub, minSub, 10);
  p.minPerSpan = 1 << minSub;
  p.maxPerSpan = 1 << maxSub;
  return p;
}

// Weld grid cell of a coordinate, clamped so that a tiny tolerance or a far or non-finite point cannot
// overflow the index (clamped points share the edge cells, which costs only distance checks).
int64_t WeldCell(double x, double tol) {
  constexpr double kLimit = 1e15;
  const double c = std::floor(x / tol);
  return std::isfinite(c) ? static_cast<int64_t>(std::clamp(c, -kLimit, kLimit)) : 0;
}

uint64_t WeldCellKey(int64_t x, int64_t y, int64_t z) {
  return (static_cast<uint64_t>(x) * 73856093u) ^ (static_cast<uint64_t>(y) * 19349663u) ^
         (static_cast<uint64_t>(z) * 83492791u);
}

// Welds vertices closer than tol; remaps the triangles and drops those left without three corners.
// keep receives, per kept triangle, its index in the input (texture faces follow it).
void Weld(ZqTessPatch& patch, double tol, std::vector<int>& keep) {
  const int n = patch.VertexCount();
  std::vector<int> remap(static_cast<size_t>(n));
  std::unordered_map<uint64_t, std::vector<int>> cells;
  std::vector<double> xyz;
  int next = 0;
  for (int i = 0; i < n; ++i) {
    const double* p = &patch.xyz[static_cast<size_t>(i) * 3];
    const int64_t cx = WeldCell(p[0], tol);
    const int64_t cy = WeldCell(p[1], tol);
    const int64_t cz = WeldCell(p[2], tol);
    int found = -1;
    for (int64_t dx = -1; dx <= 1 && found < 0; ++dx)
      for (int64_t dy = -1; dy <= 1 && found < 0; ++dy)
        for (int64_t dz = -1; dz <= 1 && found < 0; ++dz) {
          auto it = cells.find(WeldCellKey(cx + dx, cy + dy, cz + dz));
          if (it == cells.end()) continue;
          for (int c : it->second) {
            const double* q = &xyz[static_cast<size_t>(c) * 3];
            const double d2 =
                (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]);
            if (d2 <= tol * tol) {
              found = c;
              break;
            }
          }
        }
    if (found < 0) {
      found = next++;
      xyz.insert(xyz.end(), p, p + 3);
      cells[WeldCellKey(cx, cy, cz)].push_back(found);
    }
    remap[static_cast<size_t>(i)] = found;
  }
  std::vector<int> tri;
  std::vector<uint8_t> vis;
  keep.clear();
  for (int t = 0; t < patch.TriangleCount(); ++t) {
    const int a = remap[static_cast<size_t>(patch.tri[t * 3])];
    const int b = remap[static_cast<size_t>(patch.tri[t * 3 + 1])];
    const int c = remap[static_cast<size_t>(patch.tri[t * 3 + 2])];
    if (a == b || b == c || c == a) continue;
    tri.insert(tri.end(), {a, b, c});
    vis.push_back(patch.edgeVis[static_cast<size_t>(t)]);
    keep.push_back(t);
  }
  patch.xyz.swap(xyz);
  patch.tri.swap(tri);
  patch.edgeVis.swap(vis);
}

// Texture coordinates of one channel at normalised (un, vn).
Point3 MapTexture(const ZqTextureChannelState& ch, double un, double vn) {
  double s = un, t = vn;
  if (ch.textureSurface) {
    const ZqTextureSurface* ts = ZqTextureSurface::Cast(ch.textureSurface.get());
    if (ts != nullptr) {
      double a, b;
      if (ts->Map(un, vn, a, b) == ZqI::eOk) {
        s = a;
        t = b;
      }
    } else {
      double u0, u1, v0, v1;
      ch.textureSurface->ParameterRange(u0, u1, v0, v1);
      TqGePoint3d p;
      if (ch.textureSurface->Evaluate(u0 + (u1 - u0) * un, v0 + (v1 - v0) * vn, p) == ZqI::eOk) {
        s = p.x;
        t = p.y;
      }
    }
  }
  const auto& c = ch.vertex;
  const double x =
      (1 - s) * (1 - t) * c[0][0] + s * (1 - t) * c[1][0] + (1 - s) * t * c[2][0] + s * t * c[3][0];
  const double y =
      (1 - s) * (1 - t) * c[0][1] + s * (1 - t) * c[1][1] + (1 - s) * t * c[2][1] + s * t * c[3][1];
  double px = x * ch.uTile + ch.uOffset;
  double py = y * ch.vTile + ch.vOffset;
  if (ch.angle != 0.0f) {
    const double a = ch.angle * kDegToRad;
    const double dx = px - 0.5, dy = py - 0.5;
    px = 0.5 + dx * std::cos(a) - dy * std::sin(a);
    py = 0.5 + dx * std::sin(a) + dy * std::cos(a);
  }
  // A texture surface that evaluates to no number maps to the origin, never to NaN coordinates.
  if (!std::isfinite(px) || !std::isfinite(py)) return Point3();
  return Point3(px, py, 0.0);
}

// One surface's share of the mesh, prepared before the mesh is sized so that it is sized once: a planned
// grid whose points are evaluated straight into the mesh, or a finished patch (sheets, welded grids).
struct Job {
  const ZqSurface* surface = nullptr;
  bool grid = false;
  Net net;          // grid: the net its rows are evaluated from
  ZqGridPlan plan;  // grid
  bool reverse = false;
  ZqTessPatch patch;
  // Welded patches: per face, its corners before welding (the texture vertices stay per original
  // vertex); empty when the texture faces have the faces' own corners.
  std::vector<int> textureCorners;

  int VertexCount() const { return grid ? plan.VertexCount() : patch.VertexCount(); }
  int FaceCount() const { return grid ? plan.TriangleCount() : patch.TriangleCount(); }
  int TextureVertexCount() const { return grid ? plan.VertexCount() : static_cast<int>(patch.uv.size() / 2); }
  // The surface parameters of texture vertex k.
  void TextureUV(int k, double& u, double& v) const {
    if (grid) {
      const int nv = static_cast<int>(plan.v.size());
      u = plan.u[static_cast<size_t>(k / nv)];
      v = plan.v[static_cast<size_t>(k % nv)];
    } else {
      u = patch.uv[static_cast<size_t>(k) * 2];
      v = patch.uv[static_cast<size_t>(k) * 2 + 1];
    }
  }
};

uint32_t FaceFlags(const ZqSurface& surface, uint8_t vis) {
  MeshFace f;
  f.SetEdgeVisFlags(vis & 1, vis & 2, vis & 4);
  f.SetMatID(static_cast<uint16_t>(std::clamp(surface.MaterialId() - 1, 0, 0xFFFF)));
  return f.flags;
}

Point3 MeshPoint(const double* p, const Matrix3& transform, bool identity) {
  const Point3 q(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
  return identity ? q : transform.PointTransform(q);
}

// Evaluates the grid's points row by row into the mesh's vertices from baseV and writes its faces from
// baseF; nothing is copied in between.
bool WriteGrid(Job& job, const Matrix3& transform, Mesh& mesh, int baseV, int baseF) {
  ZqGridPointRows rows;
  if (!rows.Start(job.net.view, job.plan)) return false;
  const int cu = static_cast<int>(job.plan.u.size());
  const int cv = static_cast<int>(job.plan.v.size());
  const bool identity = transform.IsIdentity();
  Point3* verts = mesh.Verts() + baseV;
  for (int i = 0; i < cu; ++i) {
    const double* row = rows.Row(i);
    for (int j = 0; j < cv; ++j)
      verts[static_cast<size_t>(i) * cv + j] = MeshPoint(row + 3 * j, transform, identity);
  }
  int tri[6];
  uint8_t vis[2];
  GridCellTriangles(0, 0, cv, job.reverse, tri, vis);
  const uint32_t flags = FaceFlags(*job.surface, vis[0]);
  MeshFace* f = mesh.Faces() + baseF;
  for (int i = 0; i + 1 < cu; ++i)
    for (int j = 0; j + 1 < cv; ++j, f += 2) {
      GridCellTriangles(i, j, cv, job.reverse, tri, vis);
      f[0].SetVerts(baseV + tri[0], baseV + tri[1], baseV + tri[2]);
      f[1].SetVerts(baseV + tri[3], baseV + tri[4], baseV + tri[5]);
      f[0].smGroup = f[1].smGroup = 1;
      f[0].flags = f[1].flags = flags;
    }
  return true;
}

void WritePatch(const Job& job, const Matrix3& transform, Mesh& mesh, int baseV, int baseF) {
  const ZqTessPatch& patch = job.patch;
  const bool identity = transform.IsIdentity();
  Point3* verts = mesh.Verts() + baseV;
  for (int i = 0; i < patch.VertexCount(); ++i)
    verts[i] = MeshPoint(&patch.xyz[static_cast<size_t>(i) * 3], transform, identity);
  MeshFace* f = mesh.Faces() + baseF;
  for (int t = 0; t < patch.TriangleCount(); ++t) {
    const int* v = &patch.tri[static_cast<size_t>(t) * 3];
    f[t].SetVerts(baseV + v[0], baseV + v[1], baseV + v[2]);
    f[t].SetSmGroup(1);
    f[t].flags = FaceFlags(*job.surface, patch.edgeVis[static_cast<size_t>(t)]);
  }
}

// Texture channels of one job: one texture vertex per original vertex (at baseT of the channel) and
// texture faces on the original corners; channels the surface does not have point at one (0, 0)
// vertex. The channels were sized for every job before.
void WriteTextures(const Job& job, Mesh& mesh, int baseV, int baseF, std::map<int, int>& baseT) {
  const ZqSurface& surface = *job.surface;
  double u0, u1, v0, v1;
  surface.ParameterRange(u0, u1, v0, v1);
  const double du = u1 > u0 ? 1.0 / (u1 - u0) : 0.0;
  const double dv = v1 > v0 ? 1.0 / (v1 - v0) : 0.0;
  const int nF = job.FaceCount();
  for (auto& [channel, next] : baseT) {
    auto it = surface.TextureChannels().find(channel);
    const bool on = it != surface.TextureChannels().end() && it->second.coordinates;
    const int add = on ? job.TextureVertexCount() : 1;
    Point3* tv = mesh.MapVerts(channel) + next;
    for (int k = 0; k < add; ++k) {
      double u = 0.0, v = 0.0;
      if (on) job.TextureUV(k, u, v);
      tv[k] = on ? MapTexture(it->second, (u - u0) * du, (v - v0) * dv) : Point3();
    }
    MeshTVFace* tf = mesh.MapFaces(channel) + baseF;
    for (int t = 0; t < nF; ++t) {
      if (!on) {
        tf[t].SetTVerts(next, next, next);
        continue;
      }
      if (!job.textureCorners.empty()) {
        const int* c = &job.textureCorners[static_cast<size_t>(t) * 3];
        tf[t].SetTVerts(next + c[0], next + c[1], next + c[2]);
      } else {
        const MeshFace& f = mesh.Face(baseF + t);
        tf[t].SetTVerts(next + f.v[0] - baseV, next + f.v[1] - baseV, next + f.v[2] - baseV);
      }
    }
    next += add;
  }
}

bool FinitePoint(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool FiniteMatrix(const Matrix3& m) {
  for (int r = 0; r < 4; ++r)
    if (!FinitePoint(m.GetRow(r))) return false;
  return true;
}

// Whether every vertex of a surface on net, moved by transform, fits the mesh's floats: the surface lies
// in the hull of its control vertices, so the moved corners of their box bound every vertex.
bool FitsFloats(const Net& net, const Matrix3& transform) {
  constexpr double kLimit = 0.5 * FLT_MAX;  // room for the float rounding of the transform
  for (int corner = 0; corner < 8; ++corner) {
    double p[3];
    for (int k = 0; k < 3; ++k) p[k] = (corner >> k) & 1 ? net.hi[k] : net.lo[k];
    for (int c = 0; c < 3; ++c) {
      double q = transform.GetRow(3)[c];
      for (int r = 0; r < 3; ++r) q += p[r] * transform.GetRow(r)[c];
      if (!(std::fabs(q) <= kLimit)) return false;
    }
  }
  return true;
}

// Sheet mesher settings from the surface's settings: deflections in per mille of the face's diagonal,
// angles in degrees, each kept within [kMin..., kMax...] so a bad setting can neither make the mesher run
// without bound nor be meaningless.
constexpr double kMinSheetDeflection = 0.1;  // per mille of the diagonal
constexpr double kMaxSheetDeflection = 1000.0;
constexpr double kMinSheetAngle = 1.0;  // degrees
constexpr double kMaxSheetAngle = 90.0;
// Smallest edge the mesher may make, of the face's diagonal: where the surface folds or pinches, the
// mesher would otherwise refine down to the coincidence tolerance.
constexpr double kMinSheetEdge = 1e-5;
// Mesher calls per sheet: the first, then coarser ones while the mesh is over its budget.
constexpr int kMaxSheetAttempts = 4;

double SheetDeflection(float perMille, double fallback, double diagonal) {
  const double d = perMille > 0.0f ? perMille : fallback;
  return std::clamp(d, kMinSheetDeflection, kMaxSheetDeflection) * 1e-3 * diagonal;
}

double SheetAngle(float degrees, double fallback) {
  const double a = degrees > 0.0f ? degrees : fallback;
  return std::clamp(a, kMinSheetAngle, kMaxSheetAngle) * kDegToRad;
}

// Doubles the deflections and widens the angles by half, within their upper bounds; false when all
// four are there already.
bool Coarsen(ZqSheetMeshParams& mp, double diagonal) {
  const double maxDeflection = kMaxSheetDeflection * 1e-3 * diagonal;
  const double maxAngle = kMaxSheetAngle * kDegToRad;
  const ZqSheetMeshParams before = mp;
  mp.deflection = std::min(mp.deflection * 2.0, maxDeflection);
  mp.edgeDeflection = std::min(mp.edgeDeflection * 2.0, maxDeflection);
  mp.angle = std::min(mp.angle * 1.5, maxAngle);
  mp.edgeAngle = std::min(mp.edgeAngle * 1.5, maxAngle);
  return mp.deflection != before.deflection || mp.edgeDeflection != before.edgeDeflection ||
         mp.angle != before.angle || mp.edgeAngle != before.edgeAngle;
}

// Coarsens until the triangle count should fall by the factor overshoot (with a margin), at least one
// step. Each step is taken to halve the count (the deflection doubles), or more where the estimate sees
// a steeper fall. Where the estimate was low the mesher has told by how much, so one further call
// usually fits instead of several that each run long. False when nothing coarsens any more.
bool CoarsenBy(ZqSheetMeshParams& mp, double diagonal, const ZqMeshEstimate& estimate, double overshoot) {
  constexpr double kMargin = 1.25;
  const double target = std::max(overshoot, 1.0) * kMargin;
  const double before = estimate.Triangles(mp.deflection, mp.angle);
  if (!Coarsen(mp, diagonal)) return false;
  for (double halvings = 2.0;; halvings *= 2.0) {
    const double now = estimate.Triangles(mp.deflection, mp.angle);
    const double fall = before > 0.0 && now > 0.0 ? std::max(before / now, halvings) : halvings;
    if (fall >= target || !Coarsen(mp, diagonal)) return true;
  }
}

// Meshes a sheet's trimmed face within its budget (maxTris when set, never above kMaxSheetTriangles):
// settings are coarsened first until the estimate fits, the mesher's steps are bounded, and a mesh
// still over the budget is made again coarser. net is the base surface's; diagonal receives the face's.
ZqI::errCode MeshSheet(const ZqSheetSurface& sheet, const TessApprox& s, const Net& net, ZqTessPatch& patch,
                       double& diagonal) {
  const TopoDS_Face& face = ZqSheetAccess::Face(sheet);
  if (face.IsNull()) return ZqI::eNoResult;
  double u0, u1, v0, v1;
  if (!ZqSheetFaceUVBox(face, u0, u1, v0, v1)) return ZqI::eNoResult;
  const ZqMeshEstimate estimate(net.view, u0, u1, v0, v1);
  diagonal = estimate.Valid() && estimate.Diagonal() > 0.0 ? estimate.Diagonal() : net.diagonal;
  if (!(diagonal > 0.0)) diagonal = 1.0;
  ZqSheetMeshParams mp;
  mp.deflection = SheetDeflection(s.dist, 1.0, diagonal);
  mp.angle = SheetAngle(s.angle, 30.0);
  const TessApprox* c = sheet.CurveApprox();
  mp.edgeDeflection = c && c->dist > 0.0f ? SheetDeflection(c->dist, 1.0, diagonal) : mp.deflection;
  mp.edgeAngle = c && c->angle > 0.0f ? SheetAngle(c->angle, 30.0) : mp.angle;
  mp.minSize = kMinSheetEdge * diagonal;
  const int budget = s.maxTris > 0 ? std::min(s.maxTris, kMaxSheetTriangles) : kMaxSheetTriangles;
  // The mesher checks its progress about once per node, and a mesh has about twice as many triangles
  // as nodes: this lets it make twice the budget at most.
  mp.maxSteps = budget + 1000L;
  while (estimate.Triangles(mp.deflection, mp.angle) > budget && Coarsen(mp, diagonal)) {
  }
  for (int attempt = 1;; ++attempt) {
    const ZqSheetMeshStatus status =
        ZqMeshSheetFace(face, ZqSurfaceAccess::Surface(sheet), mp, sheet.ReverseNormal(), patch);
    if (status == ZqSheetMeshStatus::kFailed) return ZqI::eNoResult;
    const bool meshed = status == ZqSheetMeshStatus::kMeshed;
    if (meshed && patch.TriangleCount() <= budget) return ZqI::eOk;
    // A stopped mesher had made about twice maxSteps triangles and was not done.
    const double made = meshed ? patch.TriangleCount() : 2.0 * static_cast<double>(mp.maxSteps);
    if (attempt >= kMaxSheetAttempts || !CoarsenBy(mp, diagonal, estimate, made / budget)) {
      // A maxTris the face cannot reach keeps the coarsest mesh; the hard bound never gives way.
      if (meshed && patch.TriangleCount() <= kMaxSheetTriangles) return ZqI::eOk;
      patch.Clear();
      return ZqI::eNoResult;
    }
  }
}

// Resolves the surface's settings and prepares its job: untrimmed surfaces are planned (or, when
// welded, tessellated into a patch), sheets meshed into a patch.
ZqI::errCode Prepare(const ZqSurface& surface, const TessApprox* argument, const Matrix3& transform,
                     Job& job) {
  return ZqOcct::Fence([&] {
    if (!surface.IsValid()) return ZqI::eBadInput;
    const TessApprox defaults;
    const TessApprox& s = surface.SurfApprox() ? *surface.SurfApprox() : (argument ? *argument : defaults);
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(surface);
    if (bs.IsNull()) return ZqI::eNotSupported;
    job.surface = &surface;
    BuildNet(bs, job.net);
    if (!FitsFloats(job.net, transform)) return ZqI::eOutOfRange;
    double diagonal = job.net.diagonal > 0.0 ? job.net.diagonal : 1.0;
    const bool weld = s.merge > 0.0f;
    const ZqSheetSurface* sheet = ZqSheetSurface::Cast(&surface);
    if (sheet != nullptr) {
      const ZqI::errCode code = MeshSheet(*sheet, s, job.net, job.patch, diagonal);
      if (code != ZqI::eOk) return code;
    } else if (!weld) {
      job.grid = true;
      job.reverse = surface.ReverseNormal();
      return PlanGrid(job.net.view, GridParams(s, diagonal), job.plan) ? ZqI::eOk : ZqI::eNoResult;
    } else if (!TessellateGrid(job.net.view, GridParams(s, diagonal), surface.ReverseNormal(), job.patch)) {
      return ZqI::eNoResult;
    }
    // Welding replaces the triangles but keeps the per-vertex uv the texture vertices are made from.
    if (weld) {
      const std::vector<int> origTri = job.patch.tri;
      std::vector<int> keep;
      Weld(job.patch, s.merge * 1e-3 * diagonal, keep);
      job.textureCorners.resize(keep.size() * 3);
      for (size_t t = 0; t < keep.size(); ++t)
        std::copy_n(&origTri[static_cast<size_t>(keep[t]) * 3], 3, &job.textureCorners[t * 3]);
    }
    return ZqI::eOk;
  });
}

}  // namespace

int TessellateSurfaces(const ZqSurfaceEntry* list, int count, const Matrix3& transform, Mesh* target,
                       const TessApprox* settings, int, int, int, int, int) {
  if (target == nullptr) return ZqI::eBadInput;
  if (list == nullptr || count < 0 || !FiniteMatrix(transform)) {
    target->Clear();
    return ZqI::eBadInput;
  }
  int result = ZqI::eOk;
  // Every surface first, so the mesh and its channels are sized once for all of them.
  std::vector<Job> jobs(static_cast<size_t>(count));
  std::vector<bool> ok(static_cast<size_t>(count), false);
  long long totalV = 0, totalF = 0;
  std::map<int, long long> channelVerts;  // every channel any surface has on
  for (int k = 0; k < count; ++k) {
    const ZqSurface* s = list[k].surface;
    ZqI::errCode code =
        s == nullptr ? ZqI::eBadInput : Prepare(*s, settings, transform, jobs[static_cast<size_t>(k)]);
    const Job& job = jobs[static_cast<size_t>(k)];
    if (code == ZqI::eOk && (totalV + job.VertexCount() > INT_MAX || totalF + job.FaceCount() > INT_MAX))
      code = ZqI::eInternal;
    if (code != ZqI::eOk) {
      result = code;
      continue;
    }
    ok[static_cast<size_t>(k)] = true;
    totalV += job.VertexCount();
    totalF += job.FaceCount();
    for (const auto& [channel, state] : s->TextureChannels())
      if (state.coordinates) channelVerts[channel] = 0;
  }
  for (int k = 0; k < count; ++k)
    if (ok[static_cast<size_t>(k)])
      for (auto& [channel, n] : channelVerts) {
        const Job& job = jobs[static_cast<size_t>(k)];
        auto it = job.surface->TextureChannels().find(channel);
        n += it != job.surface->TextureChannels().end() && it->second.coordinates ? job.TextureVertexCount()
                                                                                  : 1;
      }
  // The mesh keeps its storage from the last call (every vertex and face is written below), so meshing
  // again into the same mesh neither frees nor first touches its memory. So do the channels it still
  // has on: every texture vertex and face of a channel is written below too; the others go.
  for (int channel : target->MapChannels())
    if (channelVerts.count(channel) == 0) target->SetMapSupport(channel, false);
  bool sized = target->SetNumVerts(static_cast<int>(totalV), true) &&
               target->SetNumFaces(static_cast<int>(totalF), true);
  for (const auto& [channel, n] : channelVerts)
    sized = sized && n <= INT_MAX && target->SetMapSupport(channel, true) &&
            target->SetNumMapVerts(channel, static_cast<int>(n), true);
  if (!sized) {
    target->Clear();
    return ZqI::eInternal;
  }
  std::map<int, int> baseT;
  for (const auto& entry : channelVerts) baseT[entry.first] = 0;
  int baseV = 0, baseF = 0;
  for (int k = 0; k < count; ++k) {
    if (!ok[static_cast<size_t>(k)]) continue;
    Job& job = jobs[static_cast<size_t>(k)];
    if (job.grid) {
      if (!WriteGrid(job, transform, *target, baseV, baseF)) {
        std::fill_n(target->Verts() + baseV, job.VertexCount(), Point3());
        std::fill_n(target->Faces() + baseF, job.FaceCount(), MeshFace());
        result = ZqI::eInternal;
      }
    } else {
      WritePatch(job, transform, *target, baseV, baseF);
    }
    // A surface whose arithmetic overflowed somewhere gives no vertices rather than NaN ones.
    if (!std::all_of(target->Verts() + baseV, target->Verts() + baseV + job.VertexCount(), FinitePoint)) {
      std::fill_n(target->Verts() + baseV, job.VertexCount(), Point3());
      std::fill_n(target->Faces() + baseF, job.FaceCount(), MeshFace());
      result = ZqI::eNoResult;
    }
    WriteTextures(job, *target, baseV, baseF, baseT);
    baseV += job.VertexCount();
    baseF += job.FaceCount();
    jobs[static_cast<size_t>(k)] = Job();  // a sheet's patch is not needed past here
  }
  return result;
}
