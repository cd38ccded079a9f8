// ZqObject's persistence frame (the record chunk, layout version and kind code around each kind's
// body), nested records, and ZqI::Factory over the kind registry that every kind's source file fills.
#include "kernel/ZqObject.h"

#include <map>
#include <memory>

#include "host/Streams.h"
#include "kernel/ZqFactory.h"
#include "kernel/ZqPersist.h"

namespace {

std::map<int, ZqMaker>& Registry() {
  static std::map<int, ZqMaker> registry;
  return registry;
}

}  // namespace

bool ZqRegisterKind(int kind, ZqMaker maker) {
  if (maker == nullptr) return false;
  return Registry().emplace(kind, maker).second;
}

ZqMaker ZqFindMaker(int kind) {
  auto it = Registry().find(kind);
  return it == Registry().end() ? nullptr : it->second;
}

ZqObject* ZqI::Factory(int kind) {
  ZqMaker maker = ZqFindMaker(kind);
  if (maker == nullptr) return nullptr;
  try {
    return maker();
  } catch (...) {
    return nullptr;
  }
}

ZqObject::~ZqObject() = default;

IOResult ZqObject::Save(ISave* isave) const {
  if (isave == nullptr || !IsValid()) return IOResultError;
  return ZqWriteChunk(isave, kZqObjectChunk, [this](ZqWriter& out) {
    out.UInt32(kZqLayoutVersion);
    out.Int32(Kind());
    // A body that throws (allocation, OCCT) fails the save; the chunk is still closed.
    try {
      return SaveBody(out);
    } catch (...) {
      return false;
    }
  });
}

IOResult ZqObject::Load(ILoad* iload) {
  if (!ZqEnterChunk(iload, kZqObjectChunk)) return IOResultError;
  uint8_t room[kZqRecordRoom];
  ZqReader in(iload, room, sizeof room);
  uint32_t version = 0;
  int32_t kind = 0;
  bool ok = in.UInt32(version) && in.Int32(kind);
  ok = ok && version >= 1 && version <= kZqLayoutVersion && AcceptsKind(kind);
  // A body that throws fails the load; the chunk is still left so the caller's stream stays usable.
  try {
    ok = ok && LoadBody(in, version, kind) && in.Ok();
  } catch (...) {
    ok = false;
  }
  return ZqLeaveChunk(iload, ok);
}

bool ZqObject::SaveNested(ZqWriter& out, const ZqObject& object) {
  out.Int32(object.Kind());
  return object.SaveBody(out);
}

ZqObject* ZqObject::LoadNested(ZqReader& in, uint32_t version, bool (*allowed)(int kind)) {
  int32_t kind = 0;
  if (!in.Int32(kind)) return nullptr;
  if (allowed == nullptr || !allowed(kind) || in.depth >= kZqMaxNesting) {
    in.Fail();
    return nullptr;
  }
  std::unique_ptr<ZqObject> object(ZqI::Factory(kind));
  if (!object) {
    in.Fail();
    return nullptr;
  }
  ++in.depth;
  const bool ok = object->LoadBody(in, version, kind) && in.Ok();
  --in.depth;
  if (!ok) {
    in.Fail();
    return nullptr;
  }
  return object.release();
}
