// TessApprox construction, comparison and its chunked save layout: one chunk per field holding a
// little-endian int32 or float, ids kChunkFirst + the field's position below. New fields take new
// ids, so older readers skip them and newer readers keep defaults for chunks older files lack.
#include "host/TessApprox.h"

#include <cstdint>
#include <cstring>

#include "host/ByteOrder.h"
#include "host/ChunkLevel.h"
#include "host/Streams.h"

namespace {

constexpr unsigned short kChunkFirst = 0x2A00;

enum Field : unsigned short {
  kType,
  kSubdivStyle,
  kViewDep,
  kUSteps,
  kVSteps,
  kMinSub,
  kMaxSub,
  kMaxTris,
  kMerge,
  kAngle,
  kDist,
  kEdge,
  kIsoU,
  kIsoV,
  kAux,
  kFieldCount
};

// Address of field f of t as 4 raw bytes (int or float).
void* FieldAddr(TessApprox& t, int f) {
  switch (f) {
    case kType:
      return &t.type;
    case kSubdivStyle:
      return &t.subdivStyle;
    case kViewDep:
      return &t.viewDep;
    case kUSteps:
      return &t.uSteps;
    case kVSteps:
      return &t.vSteps;
    case kMinSub:
      return &t.minSub;
    case kMaxSub:
      return &t.maxSub;
    case kMaxTris:
      return &t.maxTris;
    case kMerge:
      return &t.merge;
    case kAngle:
      return &t.angle;
    case kDist:
      return &t.dist;
    case kEdge:
      return &t.edge;
    case kIsoU:
      return &t.isoU;
    case kIsoV:
      return &t.isoV;
    case kAux:
      return &t.aux;
    default:
      return nullptr;
  }
}

uint32_t FieldBits(TessApprox t, int f) {
  uint32_t bits = 0;
  std::memcpy(&bits, FieldAddr(t, f), sizeof bits);
  return bits;
}

void SetFieldBits(TessApprox& t, int f, uint32_t bits) { std::memcpy(FieldAddr(t, f), &bits, sizeof bits); }

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "fields are stored as 4 bytes");

}  // namespace

TessApprox::TessApprox()
    : type(0),
      subdivStyle(0),
      viewDep(0),
      uSteps(2),
      vSteps(2),
      minSub(0),
      maxSub(3),
      maxTris(20000),
      merge(0.0f),
      angle(20.0f),
      dist(10.0f),
      edge(10.0f),
      isoU(3),
      isoV(3),
      aux(0) {}

TessApprox::TessApprox(int typeValue, float distance, float edgeValue, float angleValue, int subdivStyleValue,
                       int minSubValue, int maxSubValue, float mergeValue)
    : TessApprox() {
  type = typeValue;
  dist = distance;
  edge = edgeValue;
  angle = angleValue;
  subdivStyle = subdivStyleValue;
  minSub = minSubValue;
  maxSub = maxSubValue;
  merge = mergeValue;
}

bool TessApprox::operator==(const TessApprox& o) const {
  return type == o.type && subdivStyle == o.subdivStyle && viewDep == o.viewDep && uSteps == o.uSteps &&
         vSteps == o.vSteps && minSub == o.minSub && maxSub == o.maxSub && maxTris == o.maxTris &&
         merge == o.merge && angle == o.angle && dist == o.dist && edge == o.edge && isoU == o.isoU &&
         isoV == o.isoV && aux == o.aux;
}

IOResult TessApprox::Save(ISave* save) const {
  if (save == nullptr) return IOResultError;
  for (int f = 0; f < kFieldCount; ++f) {
    unsigned char bytes[4];
    PutU32LE(bytes, FieldBits(*this, f));
    save->StartChunk(static_cast<unsigned short>(kChunkFirst + f));
    unsigned long written = 0;
    const IOResult res = save->WriteBytes(bytes, sizeof bytes, &written);
    save->FinishChunk();
    if (res != IOResultOk || written != sizeof bytes) return IOResultError;
  }
  return IOResultOk;
}

IOResult TessApprox::Load(ILoad* load) {
  if (load == nullptr) return IOResultError;
  // Read into a copy so a damaged stream leaves this record as it was.
  TessApprox loaded(*this);
  const IOResult result = ForEachChunk(load, [&](unsigned short id) {
    if (id < kChunkFirst || id >= kChunkFirst + kFieldCount) return true;
    unsigned char bytes[4];
    if (!ReadExactly(load, bytes, sizeof bytes)) return false;
    SetFieldBits(loaded, id - kChunkFirst, GetU32LE(bytes));
    return true;
  });
  if (result != IOResultOk) return IOResultError;
  *this = loaded;
  return IOResultOk;
}
