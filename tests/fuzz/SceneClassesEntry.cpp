// Scene files of the library's classes, used after load as a host uses them: key queries, the
// animation tree, evaluation at several times, then saved again and the saved bytes loaded again. A
// loaded model then has its objects deleted one by one (last first; the reloaded one first first; a
// vertex is deleted as any object is, and only a vertex a grid holds may be refused; a point a grid
// holds goes with its holder): after each deletion no listed object may name an owner, a vertex or a
// point the model no longer lists, and what is left still answers every query. Leaks (an object its
// holder's release does not free) are the sanitizer's to report.
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxObjectId2dArray.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"
#include "params/KxCV.h"
#include "params/KxPoint.h"

namespace kxfuzz {

namespace {

// Deletions between two full queries of what is left: the queries evaluate every object, the pointer
// checks below are cheap.
constexpr int kQueryEvery = 16;

bool Listed(const KxModel& model, const ReferenceTarget* id) { return model.ObjectListPosition(id) >= 0; }

void CheckGrid(const KxModel& model, const KxObjectId2dArray& grid) {
  for (int k = 0; k < grid.Ids().Count(); ++k) {
    ReferenceTarget* id = grid.Ids()[k];
    Check(id == nullptr || Listed(model, id), "a grid holds only listed objects");
  }
}

// Every owner, vertex and point a listed object names is listed itself (a deleted one would dangle).
void CheckNothingDangles(const KxModel& model) {
  for (int i = 0; i < model.ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model.ObjectListEntry(i));
    if (object == nullptr) continue;
    for (int k = 0; k < object->OwnerCount(); ++k)
      Check(Listed(model, object->OwnerId(k)), "an owner of a listed object is listed");
    if (auto* cvs = dynamic_cast<KxCVGridOwner*>(object)) CheckGrid(model, cvs->GetCVArray());
    if (auto* points = dynamic_cast<KxPointGridOwner*>(object)) CheckGrid(model, points->GetPointArray());
  }
}

// Whether a listed object's vertex or point grid holds id.
bool HeldByAGrid(const KxModel& model, const ReferenceTarget* id) {
  auto holds = [id](const KxObjectId2dArray& grid) {
    for (int k = 0; k < grid.Ids().Count(); ++k)
      if (grid.Ids()[k] == id) return true;
    return false;
  };
  for (int i = 0; i < model.ObjectListCount(); ++i) {
    ReferenceTarget* entry = model.ObjectListEntry(i);
    if (entry == nullptr || entry == id) continue;
    if (auto* cvs = dynamic_cast<KxCVGridOwner*>(entry); cvs != nullptr && holds(cvs->GetCVArray()))
      return true;
    if (auto* points = dynamic_cast<KxPointGridOwner*>(entry);
        points != nullptr && holds(points->GetPointArray()))
      return true;
  }
  return false;
}

void DeleteOneByOne(KxModel& model, bool lastFirst) {
  CheckNothingDangles(model);
  // Deleted entries stay as empty places; objects made on the way (a curve made free) are appended and
  // reached too when going first first, within a bound.
  const int bound = 4 * model.ObjectListCount() + 64;
  int deleted = 0;
  for (int pass = 0; pass < 3; ++pass) {
    bool any = false;
    for (int step = 0; step < bound; ++step) {
      const int count = model.ObjectListCount();
      if (step >= count) break;
      const int at = lastFirst ? count - 1 - step : step;
      ReferenceTarget* entry = model.ObjectListEntry(at);
      if (entry == nullptr) continue;
      // What deleting a point alone under its fit-point curve does is the deletion tests' subject.
      const bool held = HeldByAGrid(model, entry);
      const bool vertex = KxCV::Cast(dynamic_cast<KxObject*>(entry)) != nullptr;
      if (held && !vertex) continue;
      const bool ok = model.DeleteObject(entry, nullptr) == Kx::Success;
      Check(ok ? model.ObjectListEntry(at) == nullptr : held && vertex,
            "a deletion succeeds and empties the object's place, or refuses a vertex a grid holds");
      Check(ok || model.ObjectListEntry(at) == entry, "a refused deletion leaves the object in its place");
      any = any || ok;
      CheckNothingDangles(model);
      if (++deleted % kQueryEvery == 0) QueryGraph(&model);
    }
    if (!any) break;
  }
  // Only what grids still hold may be left, and only while its holder is left too.
  for (int i = 0; i < model.ObjectListCount(); ++i) {
    ReferenceTarget* entry = model.ObjectListEntry(i);
    Check(entry == nullptr || HeldByAGrid(model, entry), "every object not held by a grid is deleted");
  }
  QueryGraph(&model);
}

}  // namespace

int SceneClasses(const uint8_t* data, size_t size) {
  theHold.Flush();
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  ReferenceTarget* root = SceneFile::Load(bytes, &error);
  if (root == nullptr) {
    Check(!error.empty(), "a failed load says why");
    return 0;
  }
  std::vector<uint8_t> again;
  bool saved = false;
  {
    ReferenceHolder holder;
    holder.Add(root);
    QueryGraph(root);
    saved = SceneFile::Save(root, again, {}, &error);
    if (auto* model = dynamic_cast<KxModel*>(root)) DeleteOneByOne(*model, true);
  }
  if (saved) {
    ReferenceTarget* reloaded = SceneFile::Load(again, &error);
    Check(reloaded != nullptr, "a saved scene loads again");
    ReferenceHolder holder;
    holder.Add(reloaded);
    QueryGraph(reloaded);
    if (auto* model = dynamic_cast<KxModel*>(reloaded)) DeleteOneByOne(*model, false);
  }
  Check(theHold.BeginDepth() == 0, "a load leaves no hold open");
  theHold.Flush();
  return 0;
}

}  // namespace kxfuzz
