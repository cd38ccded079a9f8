// Kernel records: the input is what ZqObject::Load reads from a chunk reader (the kind is taken from the
// record itself); it is also offered to the trim-point and id records. A loaded object is used as the
// library uses it: evaluated, linearised, meshed (default and fine settings, within the documented
// bounds and with finite vertices), transformed on a copy, copied, saved and loaded again.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzEntries.h"
#include "host/ChunkStream.h"
#include "kernel/ZqCurveEndId.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqGridTessellator.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqMesh.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "kernel/ZqTessellate.h"
#include "kernel/ZqTextureSurface.h"

namespace kxfuzz {

namespace {

// Offset of the kind in a record: the chunk header (10 bytes), then the layout version.
constexpr size_t kKindAt = 14;

TqGeMatrix3d Skew() {
  TqGeMatrix3d m;
  m(0, 0) = 2.0;
  m(0, 1) = 0.5;
  m(1, 1) = -1.0;
  m(2, 2) = 3.0;
  m(0, 3) = 7.0;
  return m;
}

void UseCurve(const ZqCurve& c) {
  double a = 0, e = 0;
  if (c.ParameterRange(a, e) == ZqI::eOk)
    for (int k = 0; k <= 8; ++k) {
      const double u = a + (e - a) * k / 8.0;
      TqGePoint3d p;
      TqGeVector3d d;
      c.Evaluate(u, p);
      c.EvaluateDerivative(u, p, d);
      c.EvaluateNormal(u, d);
    }
  Tab<double> params;
  TqArray<TqGePoint3d> points;
  if (ZqI::LinearizeCurve(&c, params, points) == ZqI::eOk)
    Check(params.Count() == points.length(), "a linearised curve has one parameter per point");
  ZqI::LinearizeCurve(&c, 4, 1, params, points);
}

void Mesh(ZqSurface& s, const TessApprox* settings, bool sheet) {
  s.SetSurfApprox(settings);
  ZqMesh mesh;
  ZqSurfaceEntry entry{&s, 0, 0};
  if (TessellateSurfaces(&entry, 1, Matrix3::Identity(), &mesh, nullptr, 0, 0, 0, 0, 0) != 0) return;
  Check(mesh.NumFaces() <= (sheet ? kMaxSheetTriangles : kMaxGridTriangles), "a mesh keeps its bound");
  for (int i = 0; i < mesh.NumVerts(); ++i) {
    const Point3& p = mesh.Vert(i);
    Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "mesh vertices are finite");
  }
}

void UseSurface(ZqSurface& s) {
  double u0, u1, v0, v1;
  s.ParameterRange(u0, u1, v0, v1);
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      TqGePoint3d p;
      TqGeVector3d n, du, dv;
      const double u = u0 + (u1 - u0) * i / 4.0, v = v0 + (v1 - v0) * j / 4.0;
      s.Evaluate(u, v, p);
      s.EvaluatePartials(u, v, p, du, dv);
      s.EvaluateNormal(u, v, p, n);
    }
  ZqNurbsSurfaceData data;
  s.NurbsData(data);
  if (const ZqTextureSurface* t = ZqTextureSurface::Cast(&s)) {
    double a, b;
    t->Map(0.3, 0.7, a, b);
  }
  const bool sheet = ZqSheetSurface::Cast(&s) != nullptr;
  if (sheet) {
    const ZqFace* face = ZqSheetSurface::Cast(&s)->GetFaceByIndex(0);
    for (int l = 0; face != nullptr && l < face->NumberOfLoops(); ++l) {
      const ZqLoop* loop = face->GetLoopByIndex(l);
      for (int k = 0; k < loop->NumberOfEdges(); ++k) {
        int order, rational, n, nk;
        TqArray<ZqControlVertex> cvs;
        TqArray<double> knots;
        loop->GetEdgeByIndex(k)->NurbsCurveData(order, rational, n, cvs, nk, knots);
      }
    }
  }
  Mesh(s, nullptr, sheet);
  TessApprox fine;
  fine.type = 2;
  fine.dist = 0.1f;
  fine.angle = 1.0f;
  fine.maxSub = 10;
  fine.maxTris = 5000;
  Mesh(s, &fine, sheet);
}

// The record object saves to; empty when it does not save.
std::vector<uint8_t> SavedBytes(const ZqObject& object) {
  ChunkWriter w;
  if (object.Save(&w) != IOResultOk) return {};
  return w.TakeBytes();
}

// Saves object into a record and loads it into a fresh object of its kind: what loaded must read back.
void SavedRecordLoadsAgain(const ZqObject& object) {
  const std::vector<uint8_t> bytes = SavedBytes(object);
  if (bytes.empty()) return;
  std::unique_ptr<ZqObject> back(ZqI::Factory(object.Kind()));
  Check(back != nullptr, "a saved kind can be made again");
  ChunkReader r(bytes);
  Check(back->Load(&r) == IOResultOk, "a saved record loads again");
}

template <class Id>
void LoadId(const uint8_t* data, size_t size) {
  Id id;
  ChunkReader r(data, size);
  if (id.Load(&r) != IOResultOk) return;
  ChunkWriter w;
  Check(id.Save(&w) == IOResultOk, "a loaded id saves");
  const std::vector<uint8_t> bytes = w.TakeBytes();
  Id back;
  ChunkReader again(bytes);
  Check(back.Load(&again) == IOResultOk, "a saved id loads again");
}

}  // namespace

int KernelRecord(const uint8_t* data, size_t size) {
  LoadId<ZqCurveTrimPoint>(data, size);
  LoadId<ZqCurveEndId>(data, size);
  LoadId<ZqSurfaceEdgeId>(data, size);
  if (size < kKindAt + 4) return 0;
  int32_t kind = 0;
  std::memcpy(&kind, data + kKindAt, 4);
  std::unique_ptr<ZqObject> object(ZqI::Factory(kind));
  if (!object) return 0;
  ChunkReader r(data, size);
  if (object->Load(&r) != IOResultOk) {
    Check(!object->IsValid(), "a failed load leaves an empty object empty");
    return 0;
  }
  Check(object->IsValid(), "a loaded object is valid");
  // Saved before anything is asked of it: a loaded curve then still holds the record it read.
  const std::vector<uint8_t> saved = SavedBytes(*object);
  SavedRecordLoadsAgain(*object);
  std::unique_ptr<ZqObject> copy(object->Copy());
  if (ZqCurve* c = ZqCurve::Cast(object.get())) {
    UseCurve(*c);
    double a = 0, e = 0;
    if (kind == ZqKind::kCurve || kind == ZqKind::kCVCurve)
      Check(c->ParameterRange(a, e) == ZqI::eOk, "a loaded B-spline curve builds when first used");
    Check(SavedBytes(*c) == saved, "a curve saves the same bytes before and after its first use");
    if (ZqCurve* moved = ZqCurve::Cast(copy.get())) {
      if (moved->Transform(Skew()) == ZqI::eOk) UseCurve(*moved);
    }
  }
  if (ZqSurface* s = ZqSurface::Cast(object.get())) {
    UseSurface(*s);
    if (ZqSurface* moved = ZqSurface::Cast(copy.get())) {
      if (moved->Transform(Skew()) == ZqI::eOk) {
        UseSurface(*moved);
        SavedRecordLoadsAgain(*moved);
      }
    }
  }
  return 0;
}

}  // namespace kxfuzz
