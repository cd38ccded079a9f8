// KxSurface: what the host draws and renders. The display caches and their getters, the view and
// render meshes through the tessellation entry with the settings chosen per surface, the control-net
// mesh, the iso-line shape (a grid of iso-lines on untrimmed surfaces, the kernel's display curves on
// sheets), the error mesh and outline from the kind's corner points, and the texture fill of the
// cached kernel surface.
#include <algorithm>
#include <memory>
#include <new>

#include "core/KxModel.h"
#include "host/Matrix3.h"
#include "host/PolyShape.h"
#include "host/Tab.h"
#include "kernel/ZqIDisplayCurves.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "kernel/ZqTessellate.h"
#include "surfaces/KxSurface.h"
#include "surfaces/KxTextureChannelSet.h"

namespace {

// Iso-line counts above this are damage (a record read from a file): a shape of that many lines would
// only exhaust memory.
constexpr int kMaxIsoLines = 1000;

Point3 ToPoint3(const TqGePoint3d& p) {
  return Point3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

// The model's record of type, or null without a model.
const TessApprox* ModelTess(KxModel* model, KxApproxType type) {
  return model != nullptr ? model->GetTess(type) : nullptr;
}

// The settings a surface record falls back to when neither the surface nor the model holds one (a
// copied model holds none): the built-in preset of the model's default.
const TessApprox* BuiltInSurfaceTess(KxApproxType type) {
  return KxSurfaceApprox::GetPreset(type, KxTessPreset2);
}

// A line of the iso-line grid: count + 1 points from (u0, v0) stepping (du, dv), each step clamped to
// (uEnd, vEnd) so that the last point lies on it.
PolyLine GridLine(const ZqSurface& g, double u0, double v0, double du, double dv, double uEnd, double vEnd,
                  int count) {
  PolyLine line;
  for (int k = 0; k <= count; ++k) {
    const double u = k == count ? uEnd : std::min(u0 + du * k, uEnd);
    const double v = k == count ? vEnd : std::min(v0 + dv * k, vEnd);
    TqGePoint3d p;
    g.Evaluate(u, v, p);
    line.Append(PolyPt(ToPoint3(p), 0));
  }
  return line;
}

PolyShape* IsoLineGrid(const ZqSurface& g, int nU, int nV) {
  auto* shape = new (std::nothrow) PolyShape();
  if (shape == nullptr) return nullptr;
  double uLo = 0, uHi = 0, vLo = 0, vHi = 0;
  g.ParameterRange(uLo, uHi, vLo, vHi);
  // A kernel count of 0 would divide by zero.
  const int kU = std::max(1, g.DisplayCountU());
  const int kV = std::max(1, g.DisplayCountV());
  const double du = (uHi - uLo) / (nU - 1);
  const double dv = (vHi - vLo) / (nV - 1);
  for (int i = 0; i < nU; ++i) {
    const double u = i == nU - 1 ? uHi : std::min(uLo + du * i, uHi);
    shape->Append(GridLine(g, u, vLo, 0.0, (vHi - vLo) / (5 * kV), u, vHi, 5 * kV));
  }
  for (int j = 0; j < nV; ++j) {
    const double v = j == nV - 1 ? vHi : std::min(vLo + dv * j, vHi);
    shape->Append(GridLine(g, uLo, v, (uHi - uLo) / (5 * kU), 0.0, uHi, v, 5 * kU));
  }
  return shape;
}

PolyShape* SheetDisplayCurves(const ZqSurface& g, int a, int b) {
  Tab<TqGePolyline3d*> curves;
  // The kernel's code is not looked at: whatever it gave is shown.
  ZqI::CreateSurfaceDisplayCurves(&g, b, a, curves);
  auto* shape = new (std::nothrow) PolyShape();
  for (int i = 0; i < curves.Count(); ++i) {
    TqGePolyline3d* curve = curves[i];
    if (shape != nullptr && curve != nullptr) {
      PolyLine line;
      for (int k = 0; k < curve->numFitPoints(); ++k) line.Append(PolyPt(ToPoint3(curve->fitPointAt(k)), 0));
      shape->Append(line);
    }
    delete curve;
  }
  return shape;
}

}  // namespace

// --- Cache getters. ---

ZqMesh* KxSurface::GetMesh(int t, KxMeshType type) {
  DropMeshOutOfDate(t, type);
  if (m_mesh == nullptr) {
    m_mesh = ComputeMesh(t, type);
    m_meshType = m_mesh != nullptr ? type : static_cast<KxMeshType>(0);
  }
  m_spareMesh.reset();
  return m_mesh;
}

PolyShape* KxSurface::GetIsoLinePolyShape(int t) {
  if (!CachedAt(t)) DropStaleCaches();
  if (m_isoLines == nullptr) m_isoLines = ComputeIsoLinePolyShape(t);
  return m_isoLines;
}

ZqMesh* KxSurface::GetErrorMesh(int t) {
  if (m_hasBeenTrimmed != 0) return nullptr;
  if (!CachedAt(t)) DropStaleCaches();
  if (m_errorMesh == nullptr) m_errorMesh = ComputeErrorMesh(t);
  return m_errorMesh;
}

PolyShape* KxSurface::GetErrorIsoLinePolyShape(int t) {
  if (m_hasBeenTrimmed != 0) return nullptr;
  if (!CachedAt(t)) DropStaleCaches();
  if (m_errorOutline == nullptr) m_errorOutline = ComputeErrorIsoLinePolyShape(t);
  return m_errorOutline;
}

void KxSurface::FillCachedSurfaceWithTextures(int t) {
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* g = GetSurface(t, scratch);
  if (g == nullptr) return;
  g->SetMaterialId(MaterialId());
  KxTextureChannelSet* channels = DisplayChannels(t);
  if (channels == nullptr) return;
  Interval own = ValidityInterval();
  channels->ApplyToSurface(t, this, own);
  SetValidity(own);
}

KxTextureChannelSet* KxSurface::DisplayChannels(int) { return m_channels; }

// --- Meshes. ---

const TessApprox* KxSurface::SurfaceSettingsFor(KxMeshType type) const {
  const KxApproxType kind = type == KxMeshRender ? KxApproxSurfRend : KxApproxSurfView;
  const TessApprox* own = type == KxMeshRender ? m_surfaceApprox.Render() : m_surfaceApprox.View();
  if (own != nullptr) return own;
  if (const TessApprox* model = ModelTess(Model(), kind)) return model;
  return BuiltInSurfaceTess(kind);
}

void KxSurface::PutMeshSettings(ZqSurface& g, KxMeshType type) const {
  g.SetSurfApprox(SurfaceSettingsFor(type));
  const bool render = type == KxMeshRender;
  if (render) {
    const TessApprox* disp = m_surfaceApprox.Displacement();
    if (disp == nullptr) disp = ModelTess(Model(), KxApproxSurfDisp);
    if (disp != nullptr) {
      g.SetDispApprox(disp);
    } else {
      g.ClearDispApprox();
    }
  } else {
    // A view mesh never shows displacement, whatever the surface holds.
    g.ClearDispApprox();
  }
  const TessApprox* curve = render ? m_curveApprox.Render() : m_curveApprox.View();
  if (curve == nullptr) curve = ModelTess(Model(), render ? KxApproxCurveRend : KxApproxCurveView);
  if (curve != nullptr) {
    g.SetCurveApprox(curve);
  } else {
    g.ClearCurveApprox();
  }
}

ZqMesh* KxSurface::ComputeMesh(int t, KxMeshType type) {
  Interval scratch = InfiniteTimeInterval;
  if (ZqSurface* g = GetSurface(t, scratch)) g->SetMaterialId(MaterialId());
  const uint32_t builds = m_builds;
  if (KxTextureChannelSet* channels = DisplayChannels(t)) {
    // Animated texture parameters limit how long the surface and its meshes stay valid.
    Interval own = ValidityInterval();
    channels->ApplyToSurface(t, this, own);
    if (m_surface != nullptr) SetValidity(own);
  }
  // Asked again only when the channels rebuilt it or narrowed its validity away from t.
  scratch = InfiniteTimeInterval;
  ZqSurface* g = m_builds == builds && CachedAt(t) ? m_surface : GetSurface(t, scratch);
  if (g == nullptr || type < KxMeshView || type > KxMeshControlNet) return nullptr;
  if (type == KxMeshControlNet) return ComputeControlNet(*g);

  ZqMesh* mesh = m_spareMesh != nullptr ? m_spareMesh.release() : new (std::nothrow) ZqMesh();
  if (mesh == nullptr) return nullptr;
  PutMeshSettings(*g, type);
  const ZqSurfaceEntry list[1] = {{g, 0, 0}};
  const KxApproxType kind = type == KxMeshRender ? KxApproxSurfRend : KxApproxSurfView;
  const TessApprox* modelSettings = ModelTess(Model(), kind);
  if (modelSettings == nullptr) modelSettings = BuiltInSurfaceTess(kind);
  // The entry's result is not reported: whatever it put into the mesh is the mesh.
  TessellateSurfaces(list, 1, Matrix3::Identity(), mesh, modelSettings, 0, 0, 0, 0, 0);
  return mesh;
}

ZqMesh* KxSurface::ComputeControlNet(const ZqSurface& g) const {
  ZqNurbsSurfaceData data;
  if (g.NurbsData(data) != ZqI::eOk) return nullptr;
  const int m = data.nU, n = data.nV;
  if (m < 1 || n < 1 || static_cast<size_t>(m) * static_cast<size_t>(n) != data.cvs.size()) return nullptr;
  auto* mesh = new (std::nothrow) ZqMesh();
  if (mesh == nullptr) return nullptr;
  const int faces = 2 * (m - 1) * (n - 1);
  if (!mesh->SetNumVerts(m * n) || !mesh->SetNumFaces(faces)) {
    delete mesh;
    return nullptr;
  }
  for (int k = 0; k < m * n; ++k) mesh->SetVert(k, ToPoint3(data.cvs[static_cast<size_t>(k)].Point()));
  const bool flip = m_flipNormal != 0;
  const uint16_t material = static_cast<uint16_t>(m_materialId - 1);
  int f = 0;
  for (int i = 0; i + 1 < m; ++i) {
    for (int j = 0; j + 1 < n; ++j) {
      const uint32_t a = static_cast<uint32_t>(i * n + j), b = a + 1;
      const uint32_t c = a + static_cast<uint32_t>(n) + 1, d = a + static_cast<uint32_t>(n);
      MeshFace& first = mesh->Face(f++);
      MeshFace& second = mesh->Face(f++);
      // The cell diagonal a-c is the hidden edge either way.
      if (!flip) {
        first.SetVerts(a, c, b);
        first.SetEdgeVisFlags(false, true, true);
        second.SetVerts(c, a, d);
        second.SetEdgeVisFlags(false, true, true);
      } else {
        first.SetVerts(a, b, c);
        first.SetEdgeVisFlags(true, true, false);
        second.SetVerts(c, d, a);
        second.SetEdgeVisFlags(true, true, false);
      }
      for (MeshFace* face : {&first, &second}) {
        face->SetSmGroup(1);
        face->SetMatID(material);
      }
    }
  }
  return mesh;
}

// --- Error display. ---

ZqMesh* KxSurface::ComputeErrorMesh(int t) {
  TqGePoint3d p1, p2, p3, p4;
  if (GetCornerPoints(t, p1, p2, p3, p4) != 1) return nullptr;
  auto* mesh = new (std::nothrow) ZqMesh();
  if (mesh == nullptr || !mesh->SetNumVerts(4) || !mesh->SetNumFaces(2)) {
    delete mesh;
    return nullptr;
  }
  mesh->SetVert(0, ToPoint3(p1));
  mesh->SetVert(1, ToPoint3(p4));
  mesh->SetVert(2, ToPoint3(p2));
  mesh->SetVert(3, ToPoint3(p3));
  mesh->Face(0).SetVerts(0, 1, 3);
  mesh->Face(1).SetVerts(3, 2, 0);
  for (int f = 0; f < 2; ++f) {
    mesh->Face(f).SetEdgeVisFlags(true, true, false);
    mesh->Face(f).SetSmGroup(1);
  }
  return mesh;
}

PolyShape* KxSurface::ComputeErrorIsoLinePolyShape(int t) {
  TqGePoint3d p1, p2, p3, p4;
  if (GetCornerPoints(t, p1, p2, p3, p4) != 1) return nullptr;
  auto* shape = new (std::nothrow) PolyShape();
  if (shape == nullptr) return nullptr;
  const TqGePoint3d* sides[4][2] = {{&p1, &p4}, {&p2, &p3}, {&p1, &p2}, {&p4, &p3}};
  for (const auto& side : sides) {
    PolyLine line;
    line.Append(PolyPt(ToPoint3(*side[0]), 0));
    line.Append(PolyPt(ToPoint3(*side[1]), 0));
    shape->Append(line);
  }
  return shape;
}

// --- Iso-lines. ---

PolyShape* KxSurface::ComputeIsoLinePolyShape(int t) {
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* g = GetSurface(t, scratch);
  if (g == nullptr) return nullptr;
  const TessApprox* settings = m_surfaceApprox.View();
  if (settings == nullptr) settings = ModelTess(Model(), KxApproxSurfView);
  return GetIsoLines(g, settings, IsKindOf(Kx::KxTrimmedSurfaceType));
}

PolyShape* KxSurface::GetIsoLines(ZqSurface* g, const TessApprox* settings, int) {
  if (g == nullptr) return nullptr;
  if (settings == nullptr) settings = BuiltInSurfaceTess(KxApproxSurfView);
  const int a = settings != nullptr ? std::clamp(settings->isoU, 0, kMaxIsoLines) : 0;
  const int b = settings != nullptr ? std::clamp(settings->isoV, 0, kMaxIsoLines) : 0;
  if (ZqSheetSurface::Cast(g) != nullptr) return SheetDisplayCurves(*g, a, b);
  return IsoLineGrid(*g, a + 2, b + 2);
}
