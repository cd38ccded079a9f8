// The main example: a small model of curves and a surface, its curves drawn in plan view (x, y) to an
// SVG file and its surface meshes written to an OBJ file.
//
// Two lines meet at a corner that a fillet rounds off, trimming both back to its arc; a point sits
// halfway along the fillet. Beside them a cubic CV curve is crossed by a third line, and an
// intersection point trims both where they cross. Further on, a U-loft surface is skinned through three
// arches. The fillet's radius is edited and the edit undone; the model is saved to a scene file and
// loaded back, and the loaded model is drawn: every visible curve as a path named in the legend by its
// kind, the inputs the trims hide as dashed grey lines, the cubic's control polygon dotted, the points
// as labelled dots. The loaded model's view meshes (the loft's) go to the OBJ file.
//
// Usage: kx_example [file.svg [file.obj]]   (defaults kx_example.svg and kx_example.obj in the
// current directory)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ObjMeshFile.h"
#include "SvgPlanView.h"
#include "core/KxModel.h"
#include "curves/KxFilletCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "host/PolyShape.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqMesh.h"
#include "params/KxCurveCurveIntersectionPoint.h"
#include "params/KxCurveParameterPoint.h"
#include "surfaces/KxULoftSurface.h"

namespace {

// A free CV curve of the given degree on the given control vertices (z = 0), with its knots
// clamped at both ends.
KxCurve* NewCVCurve(KxModel* model, int degree, std::initializer_list<std::pair<double, double>> xy) {
  std::vector<ZqControlVertex> cvs;
  for (const auto& [x, y] : xy) cvs.push_back({x, y, 0, 1});
  const int n = static_cast<int>(cvs.size());
  std::vector<double> knots;
  for (int i = 0; i < n + degree + 1; ++i)
    knots.push_back(std::clamp(i - degree, 0, n - degree) / double(n - degree));
  const ZqCVCurve shape(degree, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
  return new KxWholeCVCurve(model, shape);
}

// A parabolic arch in the plane at y, standing on x = 30 and x = 40 and rising to height in z.
KxCurve* NewArch(KxModel* model, double y, double height) {
  const ZqControlVertex cvs[] = {{30, y, 0, 1}, {35, y, 2 * height, 1}, {40, y, 0, 1}};
  const double knots[] = {0, 0, 0, 1, 1, 1};
  return new KxWholeCVCurve(model, ZqCVCurve(2, 3, cvs, 6, knots, false));
}

// The model's curves at time 0 as one list of poly-line copies (a curve that cannot be built gives
// an empty line), to compare two models by what they show.
std::vector<PolyLine> Drawn(KxModel* model) {
  PolyLineArray lines;
  model->GetPolyLineArray(lines, 0);
  std::vector<PolyLine> copies;
  for (int i = 0; i < lines.Count(); ++i) copies.push_back(lines[i] != nullptr ? *lines[i] : PolyLine());
  return copies;
}

// What the legend calls a curve or a point; sections names the U-loft's section curves.
std::string KindOf(ReferenceTarget* object, const std::vector<ReferenceTarget*>& sections) {
  std::string kind = "object";
  if (dynamic_cast<KxFilletCurve*>(object) != nullptr)
    kind = "fillet curve";
  else if (auto* cv = dynamic_cast<KxCVCurve*>(object))
    kind = cv->EditableCVCount() == 2 ? "line (CV curve of 2 vertices)" : "CV curve";
  else if (dynamic_cast<KxCurveParameterPoint*>(object) != nullptr)
    kind = "point on a curve";
  else if (dynamic_cast<KxCurveCurveIntersectionPoint*>(object) != nullptr)
    kind = "intersection point";
  if (auto* curve = dynamic_cast<KxCurve*>(object); curve != nullptr && curve->IsTrimmed())
    kind += ", trimmed";
  if (std::find(sections.begin(), sections.end(), object) != sections.end())
    kind += ", section of the U-loft";
  return kind;
}

// The plan view of the model at time 0: each visible curve in a colour of its own with a legend entry
// naming its kind, the curves trims hide dashed grey, the control polygon of each whole CV curve with
// more than three vertices dotted, and the points labelled by their kind.
SvgPlanView PlanView(KxModel* model) {
  using Stroke = SvgPlanView::Stroke;
  static const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                         "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};
  std::vector<ReferenceTarget*> sections;
  for (int i = 0; i < model->ObjectListCount(); ++i)
    if (auto* loft = dynamic_cast<KxULoftSurface*>(model->ObjectListEntry(i)))
      for (int k = 0; k < loft->CurveCount(); ++k) sections.push_back(loft->GetCurve(k));
  SvgPlanView view;
  int visible = 0;
  bool hidden = false, polygon = false;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    ReferenceTarget* object = model->ObjectListEntry(i);
    if (auto* curve = dynamic_cast<KxCurve*>(object)) {
      PolyLine* line = curve->GetPolyLine(0);
      if (line == nullptr) continue;
      if (curve->HasBeenTrimmed()) {
        view.AddLine(*line, "#bbbbbb", Stroke::Dashed);
        hidden = true;
      } else {
        const char* colour = kColours[visible++ % 8];
        view.AddLine(*line, colour);
        view.AddLegend(colour, Stroke::Solid, KindOf(curve, sections));
      }
      auto* cv = dynamic_cast<KxWholeCVCurve*>(curve);
      if (cv != nullptr && cv->EditableCVCount() > 3) {
        std::vector<Point3> vertices;
        for (int k = 0; k < cv->EditableCVCount(); ++k) {
          const TqGePoint3d p = cv->EditableCVPoint(0, k);
          vertices.push_back(Point3(p.x, p.y, p.z));
        }
        view.AddLine(vertices, false, "#444444", Stroke::Dotted);
        polygon = true;
      }
    } else if (auto* point = dynamic_cast<KxPoint*>(object)) {
      Interval valid = InfiniteTimeInterval;
      if (TqGePoint3d* p = point->GetPoint(0, valid))
        view.AddPoint(Point3(p->x, p->y, p->z), "black", KindOf(point, sections));
    }
  }
  if (hidden) view.AddLegend("#bbbbbb", Stroke::Dashed, "input curve hidden by its trim");
  if (polygon) view.AddLegend("#444444", Stroke::Dotted, "control polygon of a CV curve");
  return view;
}

// The view meshes of every surface of the model at time 0.
std::vector<const Mesh*> ViewMeshes(KxModel* model, ZqMeshArray& meshes) {
  model->GetMeshArray(meshes, 0);
  std::vector<const Mesh*> out;
  for (int i = 0; i < meshes.Count(); ++i) out.push_back(meshes[i]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string svgPath = argc > 1 ? argv[1] : "kx_example.svg";
  const std::string objPath = argc > 2 ? argv[2] : "kx_example.obj";

  // The client keeps the model alive through a reference.
  ReferenceHolder client;
  auto* model = new KxModel();
  client.Add(model);

  // A corner of two lines (CV curves of degree 1), rounded by a fillet of radius 3 that trims both
  // lines back to where the arc meets them; the seeds (0.9 on each line) pick the parts to keep.
  KxCurve* across = NewCVCurve(model, 1, {{0, 0}, {10, 0}});
  KxCurve* up = NewCVCurve(model, 1, {{0, 0}, {0, 8}});
  auto* fillet = new KxWholeFilletCurve(model, across, 0.9, up, 0.9, 3.0);
  fillet->TrimFromCurve(Kx::TrimKeep);
  fillet->TrimToCurve(Kx::TrimKeep);
  new KxCurveParameterPoint(model, fillet, 0.5, KxOffsetXYZ, 0);

  // A cubic wave crossed by a line; the intersection point trims both where they cross, each keeping
  // the side of its seed (before the crossing on the wave, after it on the line).
  KxCurve* wave = NewCVCurve(model, 3, {{14, 0}, {17, 9}, {22, -3}, {26, 7}});
  KxCurve* cutter = NewCVCurve(model, 1, {{14, 8}, {26, -1}});
  auto* crossing = new KxCurveCurveIntersectionPoint(model, wave, 0.2, cutter, 0.8);
  crossing->TrimCurve1(Kx::TrimKeep);
  crossing->TrimCurve2(Kx::TrimKeep);
  // A U-loft through three arches one behind the other, the middle one higher: a hump.
  auto* loft = new KxULoftSurface(model);
  for (const auto& [y, height] : {std::pair{0.0, 3.0}, std::pair{5.0, 6.0}, std::pair{10.0, 3.0}})
    loft->AppendCurve(NewArch(model, y, height));

  Interval valid = InfiniteTimeInterval;
  const TqGePoint3d* at = crossing->GetPoint(0, valid);
  std::printf("model: %d objects; the curves cross at (%.2f, %.2f)\n", model->ObjectListCount(),
              at != nullptr ? at->x : NAN, at != nullptr ? at->y : NAN);

  // An edit inside an undo hold, and its undo.
  theHold.Begin();
  fillet->SetRadius(0, 5.0);
  theHold.Accept(L"Radius");
  const double edited = fillet->GetRadius(0);
  theHold.Restore();
  std::printf("fillet radius edited to %.1f, back to %.1f after undo\n", edited, fillet->GetRadius(0));

  // Save the scene with the model as its root and load it back as a second model.
  const std::string scenePath = "/tmp/kx_example_" + std::to_string(getpid()) + ".kxscene";
  std::string error;
  if (!SceneFile::SaveFile(model, scenePath, {}, &error)) {
    std::printf("save failed: %s\n", error.c_str());
    return 1;
  }
  auto* loaded = dynamic_cast<KxModel*>(SceneFile::LoadFile(scenePath, &error));
  std::remove(scenePath.c_str());
  if (loaded == nullptr) {
    std::printf("load failed: %s\n", error.c_str());
    return 1;
  }
  client.Add(loaded);
  std::printf("saved and loaded back: %d objects, drawn the same: %s\n", loaded->ObjectListCount(),
              Drawn(loaded) == Drawn(model) ? "yes" : "no");

  if (!PlanView(loaded).Write(svgPath, &error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  std::printf("plan view written to %s (open it in a browser)\n", std::filesystem::absolute(svgPath).c_str());
  ZqMeshArray meshes;
  const std::vector<const Mesh*> views = ViewMeshes(loaded, meshes);
  if (views.empty() || !WriteObjMeshes(objPath, views, "surface", &error)) {
    std::printf("no surface meshes written: %s\n", error.c_str());
    return 1;
  }
  std::printf("surface meshes written to %s (open it in a mesh viewer)\n",
              std::filesystem::absolute(objPath).c_str());
  theHold.Flush();
  return 0;
}
