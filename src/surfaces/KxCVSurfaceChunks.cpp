// KxCVSurface: the scene-file chunks (and the older layout), the step after a load that notes the
// vertices' persistent ids, and the undo snapshot.
#include <new>

#include "core/KxValueIo.h"
#include "host/Streams.h"
#include "kernel/ZqCVSurface.h"
#include "params/KxCV.h"
#include "surfaces/KxCVSurface.h"

namespace {

// Stored modes outside the four read as off.
Kx::AutoReParam StoredMode(int32_t stored) {
  return stored >= Kx::AutoReParamOff && stored <= Kx::AutoReParamUniform
             ? static_cast<Kx::AutoReParam>(stored)
             : Kx::AutoReParamOff;
}

// The mode chunk when it comes next: ok with mode set; ok with mode untouched for another chunk or none.
IOResult ReadModeChunk(ILoad* iload, Kx::AutoReParam& mode) {
  const IOResult entered = iload->EnterChunk();
  if (entered == IOResultEnd) return IOResultOk;
  if (entered != IOResultOk) return entered;
  IOResult read = IOResultOk;
  if (iload->EnteredChunkId() == kKxCVSurfaceModeChunk) {
    int32_t stored = 0;
    read = KxReadInt32(iload, stored);
    if (read == IOResultOk) mode = StoredMode(stored);
  }
  const IOResult left = iload->LeaveChunk();
  return read != IOResultOk ? read : left;
}

}  // namespace

// Runs once every pointer of the file is fixed up: the grid's ids are the loaded vertices, alive.
class KxCVSurface::PostLoad : public PostLoadCallback {
 public:
  explicit PostLoad(KxCVSurface* surface) : m_surface(surface) {}
  ~PostLoad() override {
    if (m_surface != nullptr) m_surface->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_surface != nullptr) {
      KxCVSurface* surface = m_surface;
      surface->m_postLoad = nullptr;
      m_surface = nullptr;
      surface->NotePersistentIds();
    }
    delete this;
  }
  int RunOrder() override { return 4; }
  void Forget() { m_surface = nullptr; }

 private:
  KxCVSurface* m_surface;
};

KxCVSurface::~KxCVSurface() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
}

IOResult KxCVSurface::Save(ISave* isave) {
  IOResult result = KxSurface::Save(isave);
  if (result != IOResultOk) return result;
  if (m_record == nullptr) return IOResultError;
  isave->StartChunk(kKxCVSurfaceChunk);
  result = m_record->Save(isave);
  if (result == IOResultOk) result = m_cvs.Save(isave);
  if (result == IOResultOk) result = KxWriteInt32Chunk(isave, kKxCVSurfaceModeChunk, m_autoReParam);
  isave->FinishChunk();
  return result;
}

IOResult KxCVSurface::Load(ILoad* iload) {
  IOResult result = KxSurface::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result == IOResultEnd) return IOResultOk;
  if (result != IOResultOk) return result;
  const unsigned short id = iload->EnteredChunkId();
  if (id != kKxCVSurfaceChunk && id != kKxCVSurfaceOlderChunk) return iload->LeaveChunk();

  auto record = std::make_unique<NurbsSurfaceData>();
  result = record->Load(iload);
  // The grid is read in place: the stream fixes its entries up later at their addresses, so it is not
  // resized before the post-load step.
  ForgetNotices();
  if (result == IOResultOk) result = m_cvs.Load(iload);
  long nU = 0, nV = 0;
  m_cvs.GetSize(nU, nV);
  if (result == IOResultOk && (nU != record->NumU() || nV != record->NumV())) result = IOResultError;
  Kx::AutoReParam mode = Kx::AutoReParamOff;
  if (result == IOResultOk && id == kKxCVSurfaceChunk) result = ReadModeChunk(iload, mode);
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;

  ClearCaches();
  m_record = std::move(record);
  m_autoReParam = mode;
  m_links.clear();
  if (m_postLoad == nullptr) {
    m_postLoad = new (std::nothrow) PostLoad(this);
    if (m_postLoad == nullptr) return IOResultError;
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

IOResult KxCVSurface::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  if (m_record == nullptr) return IOResultError;
  IOResult result = KxWriteInt32(isave, m_autoReParam);
  if (result == IOResultOk) result = m_record->Save(isave);
  if (result == IOResultOk) result = m_cvs.Save(isave);
  if (result == IOResultOk) result = KxSaveCVLinkState(isave, m_links);
  return result;
}

IOResult KxCVSurface::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = KxSurface::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  int32_t stored = 0;
  if (KxReadInt32(iload, stored) != IOResultOk) return IOResultError;
  auto record = std::make_unique<NurbsSurfaceData>();
  if (record->Load(iload) != IOResultOk) return IOResultError;
  KxObjectId2dArray ids(0, 0);
  if (ids.Load(iload) != IOResultOk) return IOResultError;
  long nU = 0, nV = 0;
  ids.GetSize(nU, nV);
  std::vector<Link> links;
  if (nU != record->NumU() || nV != record->NumV() || KxLoadCVLinkState(iload, ids, links) != IOResultOk)
    return IOResultError;
  m_autoReParam = StoredMode(stored);
  m_record = std::move(record);
  ForgetNotices();
  m_cvs = ids;
  m_links = links;
  Invalidate(1);
  for (int k = 0; k < Count(); ++k) {
    if (KxCV* cv = LiveCV(k)) cv->Invalidate(1);
  }
  return IOResultOk;
}
