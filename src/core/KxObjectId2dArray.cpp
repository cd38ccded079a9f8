// KxObjectId2dArray: the id grid, its lookups and its saved layout.
#include "core/KxObjectId2dArray.h"

#include <climits>
#include <vector>

#include "core/KxIdChunks.h"
#include "core/KxObjectIdSet.h"
#include "host/Streams.h"

namespace {
// The flat position of (i, j) in a grid of first dimension size1, as a 64-bit value.
int64_t FlatPosition(int i, int j, int size1) {
  return static_cast<int64_t>(i) + static_cast<int64_t>(size1) * j;
}
// A position already known to lie below the flat count as a Tab index; positions below INT_MIN stay
// negative, so the container refuses them.
int ToIndex(int64_t k) { return k < INT_MIN ? INT_MIN : static_cast<int>(k); }
// Grids up to this many ids load without a heap buffer for their reference ids.
constexpr int kLocalIds = 32;
}  // namespace

KxObjectId2dArray::KxObjectId2dArray(int size1, int size2) {
  if (SetSize(size1 < 0 ? 0 : size1, size2 < 0 ? 0 : size2) != Kx::Success) SetSize(0, 0);
}

KxObjectId2dArray::~KxObjectId2dArray() = default;

Kx::Status KxObjectId2dArray::GetSize(long& size1, long& size2) const {
  size1 = m_size1;
  size2 = m_size2;
  return Kx::Success;
}

Kx::Status KxObjectId2dArray::SetSize(int size1, int size2) {
  if (size1 < 0 || size2 < 0) return Kx::Failure;
  const int64_t count = static_cast<int64_t>(size1) * size2;
  if (count > INT_MAX) return Kx::Failure;
  if (m_ids.SetCount(static_cast<int>(count)) != count) return Kx::Failure;
  m_size1 = size1;
  m_size2 = size2;
  return Kx::Success;
}

void KxObjectId2dArray::Clear() {
  for (ReferenceTarget*& id : m_ids) id = nullptr;
}

Kx::Status KxObjectId2dArray::Set(int i, int j, ReferenceTarget* id) {
  const int64_t k = FlatPosition(i, j, m_size1);
  if (k >= m_ids.Count()) return Kx::Failure;
  m_ids[ToIndex(k)] = id;
  return Kx::Success;
}

Kx::Status KxObjectId2dArray::Get(int i, int j, ReferenceTarget*& id) const {
  const int64_t k = FlatPosition(i, j, m_size1);
  if (k >= m_ids.Count()) return Kx::Failure;
  id = m_ids[ToIndex(k)];
  return Kx::Success;
}

Kx::Status KxObjectId2dArray::Set(int k, ReferenceTarget* id) {
  // Growing past size1 x size2 would keep entries that Save never writes.
  if (k >= m_ids.Count()) return Kx::Failure;
  m_ids[k] = id;
  return Kx::Success;
}

Kx::Status KxObjectId2dArray::Get(int k, ReferenceTarget*& id) const {
  if (k >= m_ids.Count()) return Kx::Failure;
  id = m_ids[k];
  return Kx::Success;
}

int KxObjectId2dArray::UseCount(const ReferenceTarget* id) const {
  if (id == nullptr) return 0;
  int uses = 0;
  for (int k = 0; k < m_ids.Count(); ++k) uses += m_ids[k] == id ? 1 : 0;
  return uses;
}

Kx::Status KxObjectId2dArray::Lookup(ReferenceTarget* id, int& i, int& j) const {
  i = j = -1;
  // Every match overwrites the answer, so the largest i (and for it the largest j) wins.
  for (int a = 0; a < m_size1; ++a) {
    for (int b = 0; b < m_size2; ++b) {
      if (m_ids[static_cast<int>(FlatPosition(a, b, m_size1))] == id) {
        i = a;
        j = b;
      }
    }
  }
  return i >= 0 ? Kx::Success : Kx::Failure;
}

Kx::Status KxObjectId2dArray::GetRow(int i, KxObjectIdSet& out) const {
  if (m_size2 < 1 || i >= m_size1) return Kx::Failure;
  for (int b = 0; b < m_size2; ++b) out.Add(m_ids[static_cast<int>(FlatPosition(i, b, m_size1))]);
  return Kx::Success;
}

Kx::Status KxObjectId2dArray::GetCol(int j, KxObjectIdSet& out) const {
  if (m_size1 < 1 || j >= m_size2) return Kx::Failure;
  for (int a = 0; a < m_size1; ++a) out.Add(m_ids[static_cast<int>(FlatPosition(a, j, m_size1))]);
  return Kx::Success;
}

IOResult KxObjectId2dArray::Save(ISave* isave) const {
  isave->StartChunk(kKxIdGridChunk);
  // The two sizes in one write and the ids in another, as Load reads them.
  const int32_t sizes[2] = {m_size1, m_size2};
  IOResult r = KxWriteInt32s(isave, sizes, 2);
  if (r == IOResultOk) r = KxWriteReferenceIdRun(isave, m_ids);
  isave->FinishChunk();
  return r;
}

IOResult KxObjectId2dArray::Load(ILoad* iload) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  int32_t sizes[2] = {0, 0};
  // A curve's grid (a few vertices) is read on the stack; a larger one, checked against the chunk
  // first, on the heap.
  int32_t local[kLocalIds];
  std::vector<int32_t> heap;
  bool ok = KxReadInt32s(iload, sizes, 2) == IOResultOk && sizes[0] >= 0 && sizes[1] >= 0;
  const int32_t size1 = sizes[0];
  const int32_t size2 = sizes[1];
  const int64_t count = ok ? static_cast<int64_t>(size1) * size2 : 0;
  const bool small = count <= kLocalIds;
  ok = ok && count <= INT_MAX && (small || count <= static_cast<int64_t>(iload->BytesLeftInChunk() / 4));
  if (ok && !small) heap.resize(static_cast<size_t>(count));
  ok = ok && KxReadReferenceIdRun(iload, count, small ? local : heap.data());
  r = iload->LeaveChunk();
  if (!ok) return IOResultError;
  if (r != IOResultOk) return r;
  if (SetSize(size1, size2) != Kx::Success) return IOResultError;
  KxRequestIdFixups(iload, small ? local : heap.data(), static_cast<size_t>(count), m_ids);
  return IOResultOk;
}
