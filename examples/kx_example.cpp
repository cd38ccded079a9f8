// The main example: a small model of curves, drawn in plan view (x, y) to an SVG file.
//
// Two lines meet at a corner that a fillet rounds off, trimming both back to its arc; a point sits
// halfway along the fillet. Beside them a cubic CV curve is crossed by a third line, and an
// intersection point trims both where they cross. The fillet's radius is edited and the edit undone;
// the model is saved to a scene file and loaded back, and the loaded model is drawn: every visible
// curve as a path, the inputs the trims hide as dashed grey lines, the points as dots.
//
// Usage: kx_example [file.svg]   (default kx_example.svg in the current directory)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "SvgPlanView.h"
#include "core/KxModel.h"
#include "curves/KxFilletCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "host/PolyShape.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxCurveCurveIntersectionPoint.h"
#include "params/KxCurveParameterPoint.h"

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

// The model's curves at time 0 as one list of poly-line copies (a curve that cannot be built gives
// an empty line), to compare two models by what they show.
std::vector<PolyLine> Drawn(KxModel* model) {
  PolyLineArray lines;
  model->GetPolyLineArray(lines, 0);
  std::vector<PolyLine> copies;
  for (int i = 0; i < lines.Count(); ++i) copies.push_back(lines[i] != nullptr ? *lines[i] : PolyLine());
  return copies;
}

// The plan view of the model at time 0.
SvgPlanView PlanView(KxModel* model) {
  static const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e"};
  SvgPlanView view;
  int visible = 0;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    ReferenceTarget* object = model->ObjectListEntry(i);
    if (auto* curve = dynamic_cast<KxCurve*>(object)) {
      PolyLine* line = curve->GetPolyLine(0);
      if (line == nullptr) continue;
      if (curve->HasBeenTrimmed())
        view.AddLine(*line, "#bbbbbb", true);
      else
        view.AddLine(*line, kColours[visible++ % 5]);
    } else if (auto* point = dynamic_cast<KxPoint*>(object)) {
      Interval valid = InfiniteTimeInterval;
      if (TqGePoint3d* p = point->GetPoint(0, valid)) view.AddPoint(Point3(p->x, p->y, p->z), "black");
    }
  }
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string svgPath = argc > 1 ? argv[1] : "kx_example.svg";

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
  theHold.Flush();
  return 0;
}
