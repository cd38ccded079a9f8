// TessellateSurfaces: per surface, resolve its settings, mesh it (grid tessellator or the sheet face
// mesher), optionally weld, and append vertices, faces and texture channels to the host mesh.
#include "kernel/ZqTessellate.h"

#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "kernel/ZqGridTessellator.h"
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
  return Point3(px, py, 0.0);
}

// Appends the patch of one surface to the mesh.
// keep (after welding) maps each face to its index in origTri, the triangles before welding.
bool Append(const ZqSurface& surface, const ZqTessPatch& patch, const std::vector<int>* keep,
            const std::vector<int>& origTri, const std::vector<double>& uvPerOriginal,
            const Matrix3& transform, Mesh& mesh) {
  const int baseV = mesh.NumVerts();
  const int baseF = mesh.NumFaces();
  const int nV = patch.VertexCount();
  const int nF = patch.TriangleCount();
  if (static_cast<long long>(baseV) + nV > INT_MAX || static_cast<long long>(baseF) + nF > INT_MAX)
    return false;
  if (!mesh.SetNumVerts(baseV + nV, true) || !mesh.SetNumFaces(baseF + nF, true)) return false;
  const bool identity = transform.IsIdentity();
  for (int i = 0; i < nV; ++i) {
    const double* p = &patch.xyz[static_cast<size_t>(i) * 3];
    const Point3 q(p[0], p[1], p[2]);
    mesh.SetVert(baseV + i, identity ? q : transform.PointTransform(q));
  }
  const uint16_t mat = static_cast<uint16_t>(std::clamp(surface.MaterialId() - 1, 0, 0xFFFF));
  for (int t = 0; t < nF; ++t) {
    MeshFace& f = mesh.Face(baseF + t);
    const int* v = &patch.tri[static_cast<size_t>(t) * 3];
    f.SetVerts(baseV + v[0], baseV + v[1], baseV + v[2]);
    const uint8_t bits = patch.edgeVis[static_cast<size_t>(t)];
    f.SetEdgeVisFlags(bits & 1, bits & 2, bits & 4);
    f.SetSmGroup(1);
    f.SetMatID(mat);
  }
  // Texture channels: one texture vertex per original vertex, texture faces on the original corners.
  double u0, u1, v0, v1;
  surface.ParameterRange(u0, u1, v0, v1);
  const double du = u1 > u0 ? 1.0 / (u1 - u0) : 0.0;
  const double dv = v1 > v0 ? 1.0 / (v1 - v0) : 0.0;
  const int nT = static_cast<int>(uvPerOriginal.size() / 2);
  std::vector<int> channels = mesh.MapChannels();
  for (const auto& [channel, state] : surface.TextureChannels())
    if (state.coordinates && std::find(channels.begin(), channels.end(), channel) == channels.end())
      channels.push_back(channel);
  for (int channel : channels) {
    auto it = surface.TextureChannels().find(channel);
    const bool on = it != surface.TextureChannels().end() && it->second.coordinates;
    if (!mesh.MapSupport(channel) && !mesh.SetMapSupport(channel, true)) return false;
    const int baseT = mesh.NumMapVerts(channel);
    const int add = on ? nT : 1;  // surfaces without the channel point at one (0, 0) vertex
    if (!mesh.SetNumMapVerts(channel, baseT + add, true)) return false;
    Point3* tv = mesh.MapVerts(channel);
    for (int i = 0; i < add; ++i)
      tv[baseT + i] = on ? MapTexture(it->second, (uvPerOriginal[static_cast<size_t>(i) * 2] - u0) * du,
                                      (uvPerOriginal[static_cast<size_t>(i) * 2 + 1] - v0) * dv)
                         : Point3();
    MeshTVFace* tf = mesh.MapFaces(channel);
    for (int t = 0; t < nF; ++t) {
      if (!on) {
        tf[baseF + t].SetTVerts(baseT, baseT, baseT);
        continue;
      }
      // Texture vertices are per original vertex: welded faces take their original corners.
      const int* v = keep ? &origTri[static_cast<size_t>((*keep)[static_cast<size_t>(t)]) * 3]
                          : &patch.tri[static_cast<size_t>(t) * 3];
      tf[baseF + t].SetTVerts(baseT + v[0], baseT + v[1], baseT + v[2]);
    }
  }
  return true;
}

// Sheet mesher settings from the surface's settings: deflections in per mille of the diagonal, angles
// in degrees, each kept within [kMin..., kMax...] so a bad setting can neither make the mesher run
// without bound nor be meaningless.
constexpr double kMinSheetDeflection = 0.1;  // per mille of the diagonal
constexpr double kMaxSheetDeflection = 1000.0;
constexpr double kMinSheetAngle = 1.0;  // degrees
constexpr double kMaxSheetAngle = 90.0;

double SheetDeflection(float perMille, double fallback, double diagonal) {
  const double d = perMille > 0.0f ? perMille : fallback;
  return std::clamp(d, kMinSheetDeflection, kMaxSheetDeflection) * 1e-3 * diagonal;
}

double SheetAngle(float degrees, double fallback) {
  const double a = degrees > 0.0f ? degrees : fallback;
  return std::clamp(a, kMinSheetAngle, kMaxSheetAngle) * kDegToRad;
}

// Meshes a sheet's trimmed face; when maxTris is set, coarsens deflection and angle until the mesh fits.
ZqI::errCode MeshSheet(const ZqSheetSurface& sheet, const TessApprox& s, double diagonal,
                       ZqTessPatch& patch) {
  const TopoDS_Face& face = ZqSheetAccess::Face(sheet);
  if (face.IsNull()) return ZqI::eNoResult;
  ZqSheetMeshParams mp;
  mp.deflection = SheetDeflection(s.dist, 1.0, diagonal);
  mp.angle = SheetAngle(s.angle, 30.0);
  const TessApprox* c = sheet.CurveApprox();
  mp.edgeDeflection = c && c->dist > 0.0f ? SheetDeflection(c->dist, 1.0, diagonal) : mp.deflection;
  mp.edgeAngle = c && c->angle > 0.0f ? SheetAngle(c->angle, 30.0) : mp.angle;
  for (int attempt = 0;; ++attempt) {
    if (!ZqMeshSheetFace(face, ZqSurfaceAccess::Surface(sheet), mp, sheet.ReverseNormal(), patch))
      return ZqI::eNoResult;
    if (s.maxTris <= 0 || patch.TriangleCount() <= s.maxTris || attempt >= 8) return ZqI::eOk;
    mp.deflection *= 2.0;
    mp.edgeDeflection *= 2.0;
    mp.angle = std::min(mp.angle * 1.5, kMaxSheetAngle * kDegToRad);
    mp.edgeAngle = std::min(mp.edgeAngle * 1.5, kMaxSheetAngle * kDegToRad);
  }
}

ZqI::errCode MeshOne(const ZqSurface& surface, const TessApprox* argument, const Matrix3& transform,
                     Mesh& mesh) {
  return ZqOcct::Fence([&] {
    if (!surface.IsValid()) return ZqI::eBadInput;
    const TessApprox defaults;
    const TessApprox& s = surface.SurfApprox() ? *surface.SurfApprox() : (argument ? *argument : defaults);
    Handle(Geom_BSplineSurface) bs = ZqSurfaceAccess::BSpline(surface);
    if (bs.IsNull()) return ZqI::eNotSupported;
    Net net;
    BuildNet(bs, net);
    const double diagonal = net.diagonal > 0.0 ? net.diagonal : 1.0;
    ZqTessPatch patch;
    const ZqSheetSurface* sheet = ZqSheetSurface::Cast(&surface);
    if (sheet != nullptr) {
      const ZqI::errCode code = MeshSheet(*sheet, s, diagonal, patch);
      if (code != ZqI::eOk) return code;
    } else if (!TessellateGrid(net.view, GridParams(s, diagonal), surface.ReverseNormal(), patch)) {
      return ZqI::eNoResult;
    }
    // Welding replaces the triangles but keeps the per-vertex uv the texture vertices are made from.
    std::vector<int> origTri;
    std::vector<int> keep;
    const bool weld = s.merge > 0.0f;
    if (weld) {
      origTri = patch.tri;
      Weld(patch, s.merge * 1e-3 * diagonal, keep);
    }
    return Append(surface, patch, weld ? &keep : nullptr, origTri, patch.uv, transform, mesh)
               ? ZqI::eOk
               : ZqI::eInternal;
  });
}

}  // namespace

int TessellateSurfaces(const ZqSurfaceEntry* list, int count, const Matrix3& transform, Mesh* target,
                       const TessApprox* settings, int, int, int, int, int) {
  if (target == nullptr) return ZqI::eBadInput;
  target->Clear();
  if (list == nullptr || count < 0) return ZqI::eBadInput;
  int result = ZqI::eOk;
  for (int k = 0; k < count; ++k) {
    const ZqSurface* s = list[k].surface;
    const ZqI::errCode code = s == nullptr ? ZqI::eBadInput : MeshOne(*s, settings, transform, *target);
    if (code != ZqI::eOk) result = code;
  }
  return result;
}
