// KxWholeCVCurve: the scene-file chunks (and the older layout they are read from), the step after a
// load that matches the grid to the template and notes the vertices' persistent ids, and the undo
// snapshot.
#include <new>

#include "core/KxSlabCallback.h"
#include "core/KxValueIo.h"
#include "curves/KxWholeCVCurve.h"
#include "host/Streams.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxCV.h"

namespace {

// Files (and snapshots) store the chord-length mode as 1, which is read as centripetal.
Kx::AutoReParam StoredMode(int32_t stored) {
  return stored == Kx::AutoReParamChordLength ? Kx::AutoReParamCentripetal
                                              : static_cast<Kx::AutoReParam>(stored);
}

// Reads the nested chunk {int32 AutoReParam} when it comes next: ok with mode set, ok with mode
// untouched when the next chunk is another one (or none), or the stream's error.
IOResult ReadModeChunk(ILoad* iload, Kx::AutoReParam& mode) {
  const IOResult entered = iload->EnterChunk();
  if (entered == IOResultEnd) return IOResultOk;
  if (entered != IOResultOk) return entered;
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxCVCurveAutoReParamChunk) {
    int32_t stored = 0;
    read = KxReadInt32(iload, stored);
    if (read == IOResultOk) mode = StoredMode(stored);
  }
  const IOResult left = iload->LeaveChunk();
  return read != IOResultOk ? read : left;
}

}  // namespace

// Runs once every pointer of the file is fixed up, before the vertices' own conversion (which may
// delete a vertex whose owner did not come back): the ids are the loaded vertices, alive. A load makes
// one a curve, so it is carved from slabs.
class KxWholeCVCurve::PostLoad : public KxSlabCallback {
 public:
  explicit PostLoad(KxWholeCVCurve* curve) : m_curve(curve) {
    static_assert(sizeof(PostLoad) <= kLargest, "a slab carves it");
  }
  ~PostLoad() override {
    if (m_curve != nullptr) m_curve->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_curve != nullptr) {
      KxWholeCVCurve* curve = m_curve;
      curve->m_postLoad = nullptr;
      m_curve = nullptr;
      if (curve->m_template != nullptr && curve->CVCount() != curve->m_template->NumberOfCV())
        curve->ResizeCVs(curve->m_template->NumberOfCV());
      curve->NotePersistentIds();
    }
    delete this;
  }
  int RunOrder() override { return 4; }
  void Forget() { m_curve = nullptr; }

 private:
  KxWholeCVCurve* m_curve;
};

KxWholeCVCurve::~KxWholeCVCurve() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
}

IOResult KxWholeCVCurve::Save(ISave* isave) {
  IOResult result = Base::Save(isave);
  if (result != IOResultOk) return result;
  if (m_template == nullptr) return IOResultError;
  isave->StartChunk(kKxCVCurveChunk);
  result = m_template->Save(isave);
  if (result == IOResultOk) result = m_cvs.Save(isave);
  if (result == IOResultOk) result = KxWriteInt32Chunk(isave, kKxCVCurveAutoReParamChunk, m_autoReParam);
  isave->FinishChunk();
  return result;
}

IOResult KxWholeCVCurve::Load(ILoad* iload) {
  IOResult result = Base::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  if (id != kKxCVCurveOlderChunk && id != kKxCVCurveChunk) {
    // The curve chunk is the curve: without it the object would load as a curve with no geometry.
    iload->LeaveChunk();
    iload->FailLoad("a CV curve has no curve chunk");
    return IOResultError;
  }

  std::unique_ptr<ZqCVCurve> loaded(new (std::nothrow) ZqCVCurve());
  result = loaded != nullptr ? loaded->Load(iload) : IOResultError;
  if (result == IOResultOk && !loaded->IsValid()) result = IOResultError;
  // The grid is read in place: the stream fixes its entries up later at their addresses.
  if (result == IOResultOk) result = m_cvs.Load(iload);
  Kx::AutoReParam mode = Kx::AutoReParamOff;
  if (result == IOResultOk && id == kKxCVCurveChunk) result = ReadModeChunk(iload, mode);
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;

  ClearCaches();
  m_template = std::move(loaded);
  m_written.clear();
  ForgetNotices();
  m_autoReParam = mode;
  m_links.clear();
  if (m_postLoad == nullptr) {
    m_postLoad = new (std::nothrow) PostLoad(this);
    if (m_postLoad == nullptr) return IOResultError;
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

IOResult KxWholeCVCurve::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = Base::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  IOResult result = KxWriteInt32Chunk(isave, kKxCVCurveAutoReParamChunk, m_autoReParam);
  if (result == IOResultOk) result = m_template != nullptr ? m_template->Save(isave) : IOResultError;
  if (result == IOResultOk) result = m_cvs.Save(isave);
  if (result == IOResultOk) result = KxSaveCVLinkState(isave, m_links);
  return result;
}

IOResult KxWholeCVCurve::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = Base::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  Kx::AutoReParam mode = m_autoReParam;
  IOResult result = iload->EnterChunk();
  if (result != IOResultOk) return result;
  if (iload->EnteredChunkId() != kKxCVCurveAutoReParamChunk) return iload->LeaveChunk();
  int32_t stored = 0;
  result = KxReadInt32(iload, stored);
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;
  mode = StoredMode(stored);

  std::unique_ptr<ZqCVCurve> loaded(new (std::nothrow) ZqCVCurve());
  if (loaded == nullptr || loaded->Load(iload) != IOResultOk || !loaded->IsValid()) return IOResultError;
  KxObjectId2dArray ids(0, 1);
  if (ids.Load(iload) != IOResultOk) return IOResultError;
  std::vector<Link> links;
  if (KxLoadCVLinkState(iload, ids, links) != IOResultOk) return IOResultError;

  m_autoReParam = mode;
  m_template = std::move(loaded);
  m_written.clear();
  ForgetNotices();
  m_cvs = ids;
  m_links = links;
  Invalidate(1);
  ResizeCVs(m_template->NumberOfCV());
  for (int i = 0; i < CVCount(); ++i) {
    if (KxCV* cv = LiveCV(i)) cv->Invalidate(1);
  }
  return IOResultOk;
}
