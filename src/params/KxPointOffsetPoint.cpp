// KxPointOffsetPoint: construction with its three offsets, the input with its loop check, evaluation,
// transform sets, chunks and snapshot.
#include "params/KxPointOffsetPoint.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"
#include "params/KxReal.h"

namespace {

struct OffsetName {
  int stringId;
  const wchar_t* fallback;
};
// The index is shared by three things: entry i names the offset with selector i, which lives in
// m_offsets[i] and in reference slot 1 + i. Y, for example, is index 1, string id 3 and slot 2.
constexpr OffsetName kOffsetNames[3] = {{2, L"X Offset"}, {3, L"Y Offset"}, {4, L"Z Offset"}};

ReferenceTarget* MakeLoadingOffsetPoint() { return new KxPointOffsetPoint(); }

struct OffsetPointClassRegistration {
  OffsetPointClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxPointOffsetPointType), kKxSuperClassId,
                            &MakeLoadingOffsetPoint);
  }
};
// Constructing this object does the registering, during static initialisation, so no other code
// has to call it.
const OffsetPointClassRegistration g_offsetPointClassRegistration;

}  // namespace

KxPointOffsetPoint::KxPointOffsetPoint() = default;

KxPointOffsetPoint::KxPointOffsetPoint(KxModel* model, KxPoint* input, KxParameterPointType type)
    : KxPoint(model, Kx::KxPointOffsetPointType) {
  ReplaceReferenceAndNotify(0, input);
  for (int i = 0; i < 3; ++i) {
    // A null parameter leaves its slot empty and construction goes on; ComputePoint counts an
    // empty slot as an offset of 0.
    if (KxReal* offset = NewParameter(kOffsetNames[i].stringId, kOffsetNames[i].fallback, 0.0, 1))
      ReplaceReferenceAndNotify(1 + i, offset);
  }
  m_mode = type;
}

// Only pointers are copied, so the new point starts out on the same input and the same three reals
// as other, not on duplicates of them.
KxPointOffsetPoint::KxPointOffsetPoint(const KxPointOffsetPoint& other)
    : KxPoint(other), m_input(other.m_input), m_mode(other.m_mode) {
  for (int i = 0; i < 3; ++i) m_offsets[i] = other.m_offsets[i];
}

KxPointOffsetPoint& KxPointOffsetPoint::operator=(const KxPointOffsetPoint& other) {
  if (this == &other) return *this;
  // This also drops the cached positions, so a position built from the old input is not served
  // after the pointers below change.
  AssignFrom(other, TRUE);
  m_input = other.m_input;
  m_mode = other.m_mode;
  for (int i = 0; i < 3; ++i) m_offsets[i] = other.m_offsets[i];
  return *this;
}

KxPointOffsetPoint::~KxPointOffsetPoint() = default;

KxRuntimeTypeable* KxPointOffsetPoint::Copy() const { return new KxPointOffsetPoint(*this); }

Kx::Status KxPointOffsetPoint::SetInputPoint(KxPoint* point) {
  // The check comes before the undo record, so a refused input leaves no trace. If B already has A
  // as its input, A.SetInputPoint(B) fails. Null passes the check and empties the slot.
  if (WouldMakeCycle(point)) return Kx::Failure;
  HoldForUndo(0, 0);
  ReplaceReferenceAndNotify(0, point);
  InvalidateForEdit(Kx::EditGeometry);
  return Kx::Success;
}

void KxPointOffsetPoint::SetType(KxParameterPointType type) {
  HoldForUndo(0, 0);
  m_mode = type;
  InvalidateForEdit(Kx::EditGeometry);
}

KxReal* KxPointOffsetPoint::Offset(KxPointOffsetPointOffsetParam which) const {
  // The enum's int32_t base can hold values outside the named three, so the range is tested before
  // indexing.
  return which >= 0 && which < 3 ? m_offsets[which] : nullptr;
}

Kx::Status KxPointOffsetPoint::SetOffset(int t, KxPointOffsetPointOffsetParam which, double value) {
  return KxSetRealIfChanged(Offset(which), t, value);
}

double KxPointOffsetPoint::GetOffset(int t, KxPointOffsetPointOffsetParam which) {
  return KxRealValue(Offset(which), t);
}

ReferenceTarget* KxPointOffsetPoint::GetOffsetId(KxPointOffsetPointOffsetParam which) const {
  return Offset(which);
}

TqGePoint3d* KxPointOffsetPoint::ComputePoint(int t, Interval& valid) {
  // Validity is gathered here and merged into valid on both exits. Without an input it stays
  // infinite, so GetPoint caches the null answer for all times until the cache is dropped.
  Interval validity = InfiniteTimeInterval;
  TqGePoint3d* q = m_input != nullptr ? m_input->GetPoint(t, validity) : nullptr;
  if (q == nullptr) {
    valid &= validity;
    return nullptr;
  }
  TqGePoint3d p = *q;
  // Offsets are read only in this mode, so in other modes their animation does not shorten the
  // validity. Input (1, 2, 3) with offsets (10, 0, -1) gives (11, 2, 2) here and (1, 2, 3) in any
  // other mode.
  if (m_mode == KxOffsetXYZ) {
    double d[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < 3; ++i) d[i] = m_offsets[i] != nullptr ? m_offsets[i]->GetReal(t, validity) : 0.0;
    p = TqGePoint3d(p.x + d[0], p.y + d[1], p.z + d[2]);
  }
  valid &= validity;
  // The result must be a fresh allocation because GetPoint takes ownership, while q still belongs
  // to the input. Running out of memory looks like a failed build.
  return new (std::nothrow) TqGePoint3d(p);
}

Kx::Status KxPointOffsetPoint::AppendTransformAlsoIdSet(KxObjectIdSet& set) {
  if (m_input == nullptr) return Kx::Success;
  set.Add(m_input->ObjectId());
  // The call recurses down a chain: for C on B on A, C adds B and then B adds A.
  m_input->AppendTransformAlsoIdSet(set);
  return Kx::Success;
}

// --- References --------------------------------------------------------------------------------------

ReferenceTarget* KxPointOffsetPoint::ReferenceSlotTarget(int i) {
  if (i == 0) return m_input;
  if (i >= 1 && i <= 3) return m_offsets[i - 1];
  return nullptr;
}

void KxPointOffsetPoint::AssignReferenceSlot(int i, ReferenceTarget* target) {
  // Anything of the wrong kind (from a damaged file) leaves the slot empty.
  if (i == 0) m_input = dynamic_cast<KxPoint*>(target);
  if (i >= 1 && i <= 3) m_offsets[i - 1] = dynamic_cast<KxReal*>(target);
}

HostClassId KxPointOffsetPoint::ClassID() { return KxClassIdOf(Kx::KxPointOffsetPointType); }

WStr KxPointOffsetPoint::ClassName() { return WStr(L"KxPointOffsetPoint"); }

// --- Persistence -------------------------------------------------------------------------------------

IOResult KxPointOffsetPoint::Save(ISave* isave) {
  const IOResult r = KxPoint::Save(isave);
  if (r != IOResultOk) return r;
  return KxWriteInt32Chunk(isave, kKxPointOffsetChunk, m_mode);
}

IOResult KxPointOffsetPoint::Load(ILoad* iload) {
  // The base's older chunk and the mode chunk share id 1000 and are told apart by order alone: the
  // base load consumes the first one, so it must run before the loop.
  IOResult r = KxPoint::Load(iload);
  if (r != IOResultOk) return r;
  bool haveMode = false;
  for (;;) {
    r = iload->EnterChunk();
    if (r == IOResultEnd) break;
    if (r != IOResultOk) return r;
    IOResult read = IOResultOk;
    // The first mode chunk read wins; later ones are entered and left unread, like chunks with
    // other ids.
    if (!haveMode && iload->EnteredChunkId() == kKxPointOffsetChunk) {
      int32_t mode = 0;
      read = KxReadInt32(iload, mode);
      if (read == IOResultOk) {
        m_mode = static_cast<KxParameterPointType>(mode);
        haveMode = true;
      }
    }
    r = iload->LeaveChunk();
    if (read != IOResultOk) return IOResultError;
    if (r != IOResultOk) return r;
  }
  return haveMode ? IOResultOk : IOResultError;
}

IOResult KxPointOffsetPoint::SaveState(ISave* isave, BOOL callBase) {
  // callBase governs only the named object's part. The fused flag is written either way, so
  // LoadState needs the same callBase to stay aligned.
  const IOResult r = KxPoint::SaveState(isave, callBase);
  if (r != IOResultOk) return r;
  return KxWriteInt32(isave, m_mode);
}

IOResult KxPointOffsetPoint::LoadState(ILoad* iload, BOOL callBase) {
  IOResult r = KxPoint::LoadState(iload, callBase);
  if (r != IOResultOk) return r;
  int32_t mode = 0;
  r = KxReadInt32(iload, mode);
  if (r == IOResultOk) m_mode = static_cast<KxParameterPointType>(mode);
  return r;
}
