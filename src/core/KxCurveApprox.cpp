// KxCurveApprox: copies, comparison and chunks of the curve tessellation settings.
#include "core/KxCurveApprox.h"

#include <utility>

#include "core/KxValueIo.h"
#include "host/Streams.h"

namespace {

// These ids are part of the saved format: changing one makes Load skip that chunk in existing
// files.
constexpr unsigned short kViewChunk = 10000;
constexpr unsigned short kRenderChunk = 10001;
constexpr unsigned short kRenderLockChunk = 20002;
constexpr unsigned short kViewLockChunk = 20003;

}  // namespace

KxCurveApprox::KxCurveApprox() = default;

// Each object owns its records, so they are duplicated here, not shared; clearing one object's
// record leaves the copy's intact.
KxCurveApprox::KxCurveApprox(const KxCurveApprox& other)
    : m_view(KxCopyTessRecord(other.m_view)),
      m_render(KxCopyTessRecord(other.m_render)),
      m_renderLock(other.m_renderLock),
      m_viewLock(other.m_viewLock) {}

KxCurveApprox& KxCurveApprox::operator=(const KxCurveApprox& other) {
  // Without this test a self-assignment would replace both records by copies, and pointers
  // obtained from View or Render would dangle.
  if (this == &other) return *this;
  m_view = KxCopyTessRecord(other.m_view);
  m_render = KxCopyTessRecord(other.m_render);
  m_renderLock = other.m_renderLock;
  m_viewLock = other.m_viewLock;
  return *this;
}

KxCurveApprox::KxCurveApprox(KxCurveApprox&& other) noexcept = default;
KxCurveApprox& KxCurveApprox::operator=(KxCurveApprox&& other) noexcept = default;
KxCurveApprox::~KxCurveApprox() = default;

// Objects that differ only in their locks compare equal, so equality is no reason to skip an
// assignment that should carry the locks over.
bool KxCurveApprox::operator==(const KxCurveApprox& o) const {
  return KxTessRecordsEqual(m_view, o.m_view) && KxTessRecordsEqual(m_render, o.m_render);
}

bool KxCurveApprox::SetView(const TessApprox& value) { return KxSetTessRecord(m_view, value); }

bool KxCurveApprox::SetRender(const TessApprox& value) { return KxSetTessRecord(m_render, value); }

IOResult KxCurveApprox::Save(ISave* isave) const {
  if (isave == nullptr) return IOResultError;
  // Each write runs only while the ones before it succeeded, so the first error is returned and
  // nothing is written after it.
  IOResult r = KxSaveTessRecord(isave, kViewChunk, m_view);
  if (r == IOResultOk) r = KxSaveTessRecord(isave, kRenderChunk, m_render);
  if (r == IOResultOk) r = KxWriteInt32Chunk(isave, kRenderLockChunk, m_renderLock);
  if (r == IOResultOk) r = KxWriteInt32Chunk(isave, kViewLockChunk, m_viewLock);
  return r;
}

IOResult KxCurveApprox::Load(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  // Read into a copy so a damaged stream leaves this object as it was.
  KxCurveApprox loaded(*this);
  const IOResult r = KxLoadEachChunk(iload, [&] { return loaded.LoadEnteredChunk(iload); });
  // The copy began with the current values, so whatever had no chunk comes back unchanged.
  if (r == IOResultOk) *this = std::move(loaded);
  return r;
}

IOResult KxCurveApprox::LoadEnteredChunk(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  // Only the two lock chunks reach the shared read below; the other cases return first, so lock is
  // never null there.
  int32_t* lock = nullptr;
  switch (iload->EnteredChunkId()) {
    case kViewChunk:
      return KxLoadTessRecord(iload, m_view);
    case kRenderChunk:
      return KxLoadTessRecord(iload, m_render);
    case kRenderLockChunk:
      lock = &m_renderLock;
      break;
    case kViewLockChunk:
      lock = &m_viewLock;
      break;
    default:
      // An unknown id counts as success so that Load goes on to the next chunk.
      return IOResultOk;
  }
  // Read into a local first, so a failed read leaves the lock as it was.
  int32_t value = 0;
  const IOResult r = KxReadInt32(iload, value);
  if (r == IOResultOk) *lock = value;
  return r;
}
