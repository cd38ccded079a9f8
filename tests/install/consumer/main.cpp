// A client of the installed package: a model with one parameter, an edit inside an undo hold, and its
// undo; then two curves, saved as a scene to the file named by the first argument for the load-only
// clients. Exits 0 when the values read back are the ones set and the save succeeded.
#include <cstdio>
#include <string>

#include "core/KxModel.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxReal.h"

namespace {

double ValueAt(KxReal* real, int t) {
  Interval valid = InfiniteTimeInterval;
  return real->GetReal(t, valid);
}

// A free CV curve through (x0, y0) and (x1, y1): a line when degree is 1, else a clamped curve with
// its middle vertex lifted by 2.
void AddCurve(KxModel* model, int degree, double x0, double y0, double x1, double y1) {
  const ZqControlVertex line[] = {{x0, y0, 0, 1}, {x1, y1, 0, 1}};
  const ZqControlVertex arch[] = {{x0, y0, 0, 1}, {(x0 + x1) / 2, (y0 + y1) / 2 + 2, 0, 1}, {x1, y1, 0, 1}};
  const double lineKnots[] = {0, 0, 1, 1};
  const double archKnots[] = {0, 0, 0, 1, 1, 1};
  if (degree == 1)
    new KxWholeCVCurve(model, ZqCVCurve(1, 2, line, 4, lineKnots, false));
  else
    new KxWholeCVCurve(model, ZqCVCurve(2, 3, arch, 6, archKnots, false));
}

}  // namespace

int main(int argc, char** argv) {
  int failed = 0;
  {
    ReferenceHolder client;
    auto* model = new KxModel();
    client.Add(model);
    auto* radius = new KxReal(model, L"Radius", 2.0, 1);
    theHold.Begin();
    radius->SetReal(0, 3.0);
    theHold.Accept(L"Edit radius");
    const double edited = ValueAt(radius, 0);
    theHold.Restore();
    const double undone = ValueAt(radius, 0);
    std::printf("radius %g, after undo %g\n", edited, undone);
    failed = edited == 3.0 && undone == 2.0 ? 0 : 1;
    theHold.Flush();

    if (argc > 1) {
      AddCurve(model, 1, 0, 0, 10, 0);
      AddCurve(model, 2, 0, 0, 10, 5);
      std::string error;
      if (!SceneFile::SaveFile(model, argv[1], {}, &error)) {
        std::printf("save failed: %s\n", error.c_str());
        failed = 1;
      }
    }
  }
  return failed;
}
