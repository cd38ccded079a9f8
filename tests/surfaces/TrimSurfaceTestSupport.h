// Test support for trimmed surfaces: a trim-curve generator that lies on a surface as a line or circle
// given in the surface's (u, v) and answers the trim protocol (SurfaceTrimCurve for any link of its
// surface's chain, TrimSurface through the model), the view-mesh area and face centroids of a model
// surface, and a fixture with a listener that records what the model announces.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/KxModel.h"
#include "core/KxNotify.h"
#include "core/KxValueIo.h"
#include "curves/KxCurve.h"
#include "host/ClassRegistry.h"
#include "host/Hold.h"
#include "host/Streams.h"
#include "host/TessApprox.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqMesh.h"
#include "surfaces/CVSurfaceTestSupport.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxMultiTrimmedSurface.h"
#include "surfaces/KxTrimmedSurface.h"
#include "surfaces/SurfaceTestObjects.h"

namespace trimtest {

constexpr double kPi = 3.14159265358979323846;
constexpr HostClassId kUVTrimCurveClassId(0x7E57A0A0u, 0x5EEF0429u);
constexpr unsigned short kUVTrimCurveChunk = 7429;

// What a UVTrimCurve draws in its surface's (u, v): a line from (a, b) to (c, d), or the circle of
// radius c about (a, b), counter-clockwise.
enum class Shape : int32_t { Line = 0, Circle = 1 };

// A curve on a surface in the surface's (u, v) (a stand-in for the curves on surfaces). Slot 0 is its
// surface; its kernel curve is rebuilt on the root of that surface's chain.
class UVTrimCurve : public KxCurve {
 public:
  UVTrimCurve() = default;
  UVTrimCurve(KxModel* model, KxSurface* surface, Shape shape, double a, double b, double c, double d = 0)
      : KxCurve(model, Kx::KxCurveType), m_shape(shape), m_p{a, b, c, d} {
    ReplaceReferenceAndNotify(0, surface->ObjectId());
  }
  UVTrimCurve(const UVTrimCurve& o) = default;
  KxRuntimeTypeable* Copy() const override { return new UVTrimCurve(*this); }

  int IsKindOf(Kx::Types c) const override {
    return (claims2dSurfaceCurve && c == Kx::Kx2dSurfaceCurveType) || KxCurve::IsKindOf(c);
  }
  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return m_surface; }
  // Nothing of the surface's deletion: the test looks at the surfaces.
  void DependentBeingDeleted(int, ReferenceTarget*) override {}

  ZqCurve* ComputeCurve(int t, Interval& valid) override {
    Interval own = InfiniteTimeInterval;
    KxSurface* root = m_surface != nullptr ? m_surface->WholeSurface() : nullptr;
    ZqSurface* s = root != nullptr ? root->GetSurface(t, own) : nullptr;
    SetValidity(own);
    valid &= own;
    if (s == nullptr) return nullptr;
    if (m_shape == Shape::Line) {
      const ZqControlVertex cvs[2] = {{m_p[0], m_p[1], 0, 1}, {m_p[2], m_p[3], 0, 1}};
      const double knots[4] = {0, 0, 1, 1};
      return new ZqCVCurveOnSurface(2, 0, 2, cvs, 4, knots, 0, 0, s);
    }
    const double w = 0.70710678118654752;
    const double pts[9][3] = {{1, 0, 1},   {1, 1, w},  {0, 1, 1},  {-1, 1, w}, {-1, 0, 1},
                              {-1, -1, w}, {0, -1, 1}, {1, -1, w}, {1, 0, 1}};
    std::vector<ZqControlVertex> cvs;
    for (const auto& p : pts) cvs.emplace_back(m_p[0] + m_p[2] * p[0], m_p[1] + m_p[2] * p[1], 0.0, p[2]);
    const double knots[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    return new ZqCVCurveOnSurface(3, 1, 9, cvs.data(), 12, knots, 1, 0, s);
  }

  // The protocol: a curve for any link of the chain of its own surface.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surfaceId, int* type, Interval& valid) override {
    KxSurface* asked = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(surfaceId));
    if (answersNull || asked == nullptr || m_surface == nullptr ||
        asked->WholeSurface() != m_surface->WholeSurface())
      return nullptr;
    if (type != nullptr) *type = m_trimType;
    return GetCurve(t, valid);
  }

  Kx::TrimType TrimType() const { return m_trimType; }
  KxSurface* TrimmedSurface() const {
    return Model() != nullptr ? KxSurface::Cast(Model()->GetObject(m_trimmed)) : nullptr;
  }
  // The curves' surface-trim protocol.
  Kx::Status TrimSurface(Kx::TrimType type) {
    if (type == m_trimType) return Kx::Success;
    KxModel* model = Model();
    if (model == nullptr || m_surface == nullptr) return Kx::Failure;
    HoldForUndo(0, 0);
    if (type == Kx::TrimNone) {
      if (KxSurface* trimmed = TrimmedSurface()) model->TrimReplaceSurface(trimmed, 0);
      m_trimmed = nullptr;
    } else if (m_trimType == Kx::TrimNone) {
      ReferenceTarget* made = nullptr;
      if (model->UnTrimReplaceSurface(m_surface, this, made) != Kx::Success) return Kx::Failure;
      m_trimmed = made;
    }
    m_trimType = type;
    InvalidateForEdit(Kx::EditGeometry);
    return Kx::Success;
  }

  int ReferenceSlotCount() override { return 1; }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    return i == 0 && m_surface != nullptr ? m_surface->ObjectId() : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    if (i == 0) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  }
  HostClassId ClassID() override { return kUVTrimCurveClassId; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }

  IOResult Save(ISave* isave) override {
    IOResult r = KxCurve::Save(isave);
    if (r != IOResultOk) return r;
    isave->StartChunk(kUVTrimCurveChunk);
    r = KxWriteRaws(isave, m_shape, m_p[0], m_p[1], m_p[2], m_p[3], m_trimType);
    isave->FinishChunk();
    return r;
  }
  IOResult Load(ILoad* iload) override {
    IOResult r = KxCurve::Load(iload);
    if (r != IOResultOk) return r;
    if (iload->EnterChunk() != IOResultOk) return IOResultError;
    r = KxReadRaws(iload, m_shape, m_p[0], m_p[1], m_p[2], m_p[3], m_trimType);
    const IOResult left = iload->LeaveChunk();
    return r != IOResultOk ? r : left;
  }
  IOResult SaveState(ISave* isave, BOOL callBase) override {
    if (callBase && KxCurve::SaveState(isave, callBase) != IOResultOk) return IOResultError;
    return KxWriteRaws(isave, m_trimType, m_trimmed);
  }
  IOResult LoadState(ILoad* iload, BOOL callBase) override {
    if (callBase && KxCurve::LoadState(iload, callBase) != IOResultOk) return IOResultError;
    return KxReadRaws(iload, m_trimType, m_trimmed);
  }

  bool answersNull = false;
  bool claims2dSurfaceCurve = false;

 private:
  KxSurface* m_surface = nullptr;
  Shape m_shape = Shape::Line;
  double m_p[4] = {0, 0, 0, 0};
  Kx::TrimType m_trimType = Kx::TrimNone;
  ReferenceTarget* m_trimmed = nullptr;
};

inline ReferenceTarget* MakeLoadingUVTrimCurve() { return new UVTrimCurve(); }
struct UVTrimCurveRegistration {
  UVTrimCurveRegistration() {
    ClassRegistry::Register(kUVTrimCurveClassId, kKxSuperClassId, &MakeLoadingUVTrimCurve);
  }
};
inline const UVTrimCurveRegistration g_uvTrimCurveRegistration;

// A face of a view mesh: its 3-D area and its centroid.
struct Face {
  double area;
  double x, y, z;
};

inline std::vector<Face> Faces(const ZqMesh* mesh) {
  std::vector<Face> faces;
  if (mesh == nullptr) return faces;
  for (int f = 0; f < mesh->NumFaces(); ++f) {
    const MeshFace& face = mesh->Face(f);
    const Point3 a = mesh->Vert(face.v[0]), b = mesh->Vert(face.v[1]), c = mesh->Vert(face.v[2]);
    const double bx = b.x - a.x, by = b.y - a.y, bz = b.z - a.z;
    const double cx = c.x - a.x, cy = c.y - a.y, cz = c.z - a.z;
    const double nx = by * cz - bz * cy, ny = bz * cx - bx * cz, nz = bx * cy - by * cx;
    faces.push_back({0.5 * std::sqrt(nx * nx + ny * ny + nz * nz), (a.x + b.x + c.x) / 3.0,
                     (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0});
  }
  return faces;
}

inline double Area(const ZqMesh* mesh) {
  double total = 0.0;
  for (const Face& f : Faces(mesh)) total += f.area;
  return total;
}

// The area of surface's view mesh at t (0 without one).
inline double ViewArea(KxSurface* surface, int t = 0) { return Area(surface->GetMesh(t, KxMeshView)); }

// Fine view settings (a circle's polygon misses well under a thousandth of its area).
inline void SetFineView(KxSurface* surface) {
  TessApprox fine;
  fine.type = 5;
  fine.dist = 0.002f;
  fine.angle = 1.0f;
  fine.maxTris = 0;
  surface->SetTess(fine, KxApproxSurfView);
}

// Records the model's announcements, rendered as text ("UnTrimReplaced S T") with the names the test
// gives the objects ("?" for others) when it reads the log.
class Listener : public KxNotify {
 public:
  void KxObjectAdded(KxModel*, ReferenceTarget* id, Kx::Types type) override {
    m_entries.push_back({"Added", id, nullptr, " " + std::to_string(type)});
  }
  void KxObjectDeleted(KxModel*, ReferenceTarget* id) override {
    m_entries.push_back({"Deleted", id, nullptr, ""});
  }
  void KxObjectReplaced(KxModel*, ReferenceTarget* a, ReferenceTarget* b) override {
    m_entries.push_back({"Replaced", a, b, ""});
  }
  void KxObjectTrimReplaced(KxModel*, ReferenceTarget* a, ReferenceTarget* b) override {
    m_entries.push_back({"TrimReplaced", a, b, ""});
  }
  void KxObjectUnTrimReplaced(KxModel*, ReferenceTarget* a, ReferenceTarget* b) override {
    m_entries.push_back({"UnTrimReplaced", a, b, ""});
  }
  std::string NameOf(ReferenceTarget* id) const {
    for (const auto& [object, name] : names)
      if (object == id) return name;
    return "?";
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const Entry& e : m_entries)
      out.push_back(e.what + " " + NameOf(e.a) + (e.b != nullptr ? " " + NameOf(e.b) : "") + e.tail);
    return out;
  }
  void Clear() { m_entries.clear(); }
  std::vector<std::pair<ReferenceTarget*, std::string>> names;

 private:
  struct Entry {
    std::string what;
    ReferenceTarget* a;
    ReferenceTarget* b;
    std::string tail;
  };
  std::vector<Entry> m_entries;
};

// A model with a listener; a unit-square CV surface S and generators on it.
class TrimFixture : public surfacetest::SurfaceFixture {
 protected:
  TrimFixture() { model->EnableNotification(&listener); }
  ~TrimFixture() override { model->RemoveNotification(&listener); }

  KxCVSurface* NewWhole(const ZqSurface& shape, const wchar_t* name = L"S") {
    auto* s = new KxCVSurface(model, shape);
    s->SetName(name);
    return s;
  }
  KxCVSurface* UnitSquare() { return NewWhole(*surfacetest::FlatPatch(1.0)); }
  UVTrimCurve* Line(KxSurface* s, double u0, double v0, double u1, double v1) {
    return new UVTrimCurve(model, s, Shape::Line, u0, v0, u1, v1);
  }
  UVTrimCurve* Circle(KxSurface* s, double cu, double cv, double r) {
    return new UVTrimCurve(model, s, Shape::Circle, cu, cv, r);
  }
  // The trimmed surface that generator g made by trimming with type.
  KxTrimmedSurface* Trim(UVTrimCurve* g, Kx::TrimType type = Kx::TrimKeep) {
    EXPECT_EQ(g->TrimSurface(type), Kx::Success);
    return dynamic_cast<KxTrimmedSurface*>(g->TrimmedSurface());
  }
  int Listed(ReferenceTarget* id) const { return model->ObjectListPosition(id) >= 0 ? 1 : 0; }

  Listener listener;
};

}  // namespace trimtest
