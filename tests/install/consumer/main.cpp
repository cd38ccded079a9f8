// A client of the installed package: a model with one parameter, an edit inside an undo hold, and its
// undo. Exits 0 when the values read back are the ones set.
#include <cstdio>

#include "core/KxModel.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "params/KxReal.h"

namespace {

double ValueAt(KxReal* real, int t) {
  Interval valid = InfiniteTimeInterval;
  return real->GetReal(t, valid);
}

}  // namespace

int main() {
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
  }
  return failed;
}
