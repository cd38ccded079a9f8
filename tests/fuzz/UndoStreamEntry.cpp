// State snapshots: the first byte picks a live object (in a model, beside a real, a transform and a
// free vertex), the rest is decoded into an undo buffer (UndoStreamCodec) whose objects come from that
// model's pool, and replayed into the object through KxUndoILoad and LoadState as an undo would. A read
// past the snapshot throws the host's TabIndexError, which undo lets through; anything else must
// leave the objects usable: they are queried afterwards and freed by their holder.
#include <vector>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"
#include "host/SetXFormPacket.h"
#include "host/Tab.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace kxfuzz {

int UndoStream(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  theHold.Flush();
  {
    ReferenceHolder holder;
    auto* model = new KxModel();
    holder.Add(model);
    auto* real = new KxReal(model, L"Real", 2.0, 1);
    auto* transform = new KxTransform(model, L"Transform", MakeIdentityPacket());
    auto* cv = new KxNonDependentCV(model, ZqControlVertex(1, 2, 3, 1));
    for (ReferenceTarget* t : {static_cast<ReferenceTarget*>(real), static_cast<ReferenceTarget*>(transform),
                               static_cast<ReferenceTarget*>(cv)})
      holder.Add(t);
    const std::vector<ReferenceTarget*> pool = {nullptr, model, real, transform, cv, model->MasterControl()};
    KxReferenceable* object = nullptr;
    switch (static_cast<SnapshotClass>(data[0] % static_cast<int>(SnapshotClass::kCount))) {
      case SnapshotClass::kReal:
        object = real;
        break;
      case SnapshotClass::kTransform:
        object = transform;
        break;
      case SnapshotClass::kRay:
        object = new KxRay(model, L"Ray", TqGeRay3d(), MakeIdentityPacket(), TqGeMatrix3d());
        break;
      case SnapshotClass::kFreeCV:
        object = cv;
        break;
      case SnapshotClass::kLiteCV:
        object = new KxNonDependentCVLite(model, ZqControlVertex(4, 5, 6, 1));
        break;
      case SnapshotClass::kMasterControl:
        object = model->MasterControl();
        break;
      default:
        object = model;
        break;
    }
    if (object == nullptr) return 0;
    holder.Add(object);
    KxUndoBuffer buffer;
    UndoStreamCodec::Decode(data + 1, size - 1, pool, buffer);
    KxUndoILoad load(&buffer);
    try {
      object->LoadState(&load, TRUE);
    } catch (const TabIndexError&) {
    }
    QueryGraph(model);
    QueryObject(object);
  }
  Check(theHold.BeginDepth() == 0, "a replay leaves no hold open");
  theHold.Flush();
  return 0;
}

}  // namespace kxfuzz
