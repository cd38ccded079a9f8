// KxWhole2dSurfaceCurve: the scene-file chunks (and the older data chunk they are read from), the step
// after a load that matches the id list to the template and notes the vertices' persistent ids, and the
// undo snapshot.
#include <limits>
#include <new>

#include "core/KxValueIo.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "host/Streams.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCurveOnSurface.h"
#include "kernel/ZqISurfaces.h"
#include "params/KxCV.h"

namespace {

// Files and snapshots store the chord-length mode as 1, which is read as centripetal.
Kx::AutoReParam StoredMode(int32_t stored) {
  if (stored == Kx::AutoReParamChordLength) return Kx::AutoReParamCentripetal;
  if (stored < Kx::AutoReParamOff || stored > Kx::AutoReParamUniform) return Kx::AutoReParamOff;
  return static_cast<Kx::AutoReParam>(stored);
}

// The template's data as the data chunk holds it.
struct TemplateData {
  int32_t count = 0, order = 0, rational = 0, periodic = 0;
  std::vector<ZqControlVertex> cvs;
  std::vector<double> knots;
  int32_t mode = 0;
};

IOResult WriteData(ISave* isave, const ZqCVCurveOnSurface& curve, int32_t periodic, int32_t mode) {
  int order = 0, rational = 0, c = 0, d = 0;
  TqArray<ZqControlVertex> cvs;
  TqArray<double> knots;
  if (curve.UVNurbsCurveData(order, rational, c, cvs, d, knots) != ZqI::eOk) return IOResultError;
  IOResult r = KxWriteRaws(isave, static_cast<int32_t>(curve.UVNumberOfCV()), static_cast<int32_t>(order),
                           static_cast<int32_t>(rational), periodic, static_cast<int32_t>(c));
  for (int i = 0; r == IOResultOk && i < c; ++i)
    r = KxWriteRaws(isave, cvs[i].x, cvs[i].y, cvs[i].z, cvs[i].w);
  if (r == IOResultOk) r = KxWriteInt32(isave, d);
  for (int i = 0; r == IOResultOk && i < d; ++i) r = KxWriteRaws(isave, knots[i]);
  if (r == IOResultOk) r = KxWriteInt32(isave, mode);
  return r;
}

// A count read from a file: not negative, and its items (of size bytes each) fit in what is left.
bool FitsInChunk(ILoad* iload, int32_t count, uint64_t size) {
  return count >= 0 && static_cast<uint64_t>(count) * size <= iload->BytesLeftInChunk();
}

IOResult ReadData(ILoad* iload, TemplateData& data, bool withMode) {
  int32_t c = 0, d = 0;
  IOResult r = KxReadRaws(iload, data.count, data.order, data.rational, data.periodic, c);
  if (r != IOResultOk) return r;
  if (!FitsInChunk(iload, c, 4 * sizeof(double)) || data.count < 0) return IOResultError;
  data.cvs.resize(static_cast<size_t>(c));
  for (ZqControlVertex& cv : data.cvs) {
    r = KxReadRaws(iload, cv.x, cv.y, cv.z, cv.w);
    if (r != IOResultOk) return r;
  }
  r = KxReadInt32(iload, d);
  if (r != IOResultOk) return r;
  if (!FitsInChunk(iload, d, sizeof(double))) return IOResultError;
  data.knots.resize(static_cast<size_t>(d));
  for (double& k : data.knots) {
    r = KxReadRaws(iload, k);
    if (r != IOResultOk) return r;
  }
  data.mode = 0;
  if (withMode) r = KxReadInt32(iload, data.mode);
  return r;
}

}  // namespace

// Runs once every pointer of the file is fixed up, before the vertices' own conversion.
class KxWhole2dSurfaceCurve::PostLoad : public PostLoadCallback {
 public:
  explicit PostLoad(KxWhole2dSurfaceCurve* curve) : m_curve(curve) {}
  ~PostLoad() override {
    if (m_curve != nullptr) m_curve->m_postLoad = nullptr;
  }
  void RunAfterLoad(ILoad*) override {
    if (m_curve != nullptr) {
      KxWhole2dSurfaceCurve* curve = m_curve;
      curve->m_postLoad = nullptr;
      m_curve = nullptr;
      if (curve->m_template != nullptr && curve->CVCount() != curve->m_template->UVNumberOfCV())
        curve->ResizeCVs(curve->m_template->UVNumberOfCV());
      KxNoteGridPersistentIds(curve->m_cvs, curve->m_links);
    }
    delete this;
  }
  int RunOrder() override { return 4; }
  void Forget() { m_curve = nullptr; }

 private:
  KxWhole2dSurfaceCurve* m_curve;
};

KxWhole2dSurfaceCurve::~KxWhole2dSurfaceCurve() {
  if (m_postLoad != nullptr) m_postLoad->Forget();
}

IOResult KxWhole2dSurfaceCurve::Save(ISave* isave) {
  IOResult result = Base::Save(isave);
  if (result != IOResultOk) return result;
  if (m_template == nullptr) return IOResultError;
  // The surface goes first into memory: a template whose surface cannot be written fails the save
  // before anything of the chunk is written.
  std::unique_ptr<ZqSurface> surface(m_template->GenerateTheZqSurface());
  if (ZqCVSurface::Cast(surface.get()) == nullptr) return IOResultError;
  isave->StartChunk(kKx2dSurfaceCurveChunk);
  isave->StartChunk(kKx2dSurfaceCurveDataChunk);
  result = m_trim.Save(isave, *this);
  if (result == IOResultOk) result = WriteData(isave, *m_template, m_periodic, m_autoReParam);
  isave->FinishChunk();
  if (result == IOResultOk) result = surface->Save(isave);
  if (result == IOResultOk) result = m_cvs.Save(isave);
  isave->FinishChunk();
  return result;
}

IOResult KxWhole2dSurfaceCurve::Load(ILoad* iload) {
  IOResult result = Base::Load(iload);
  if (result != IOResultOk) return result;
  result = iload->EnterChunk();
  if (result != IOResultOk) return IOResultError;
  if (iload->EnteredChunkId() != kKx2dSurfaceCurveChunk) {
    // The curve chunk is the curve: without it the object would load as a curve with no geometry.
    iload->LeaveChunk();
    iload->FailLoad("a surface-space curve has no curve chunk");
    return IOResultError;
  }
  TemplateData data;
  result = iload->EnterChunk();
  if (result == IOResultOk) {
    const unsigned short id = iload->EnteredChunkId();
    if (id == kKx2dSurfaceCurveDataChunk || id == kKx2dSurfaceCurveOlderDataChunk) {
      // Read in place: the stream fixes the trimmed surface up later at its address.
      result = m_trim.Load(iload);
      if (result == IOResultOk) result = ReadData(iload, data, id == kKx2dSurfaceCurveDataChunk);
    } else {
      result = IOResultError;
    }
    const IOResult left = iload->LeaveChunk();
    if (result == IOResultOk) result = left;
  }
  std::unique_ptr<ZqObject> object;
  if (result == IOResultOk) {
    object.reset(ZqI::Factory(ZqKind::kCVSurface));
    result = object != nullptr ? object->Load(iload) : IOResultError;
  }
  const ZqSurface* surface = ZqSurface::Cast(object.get());
  std::unique_ptr<ZqCVCurveOnSurface> loaded;
  if (result == IOResultOk && surface != nullptr && surface->IsValid()) {
    ZqCurve* made = nullptr;
    ZqI::CreateCVCurveOnSurface(data.order, static_cast<int>(data.cvs.size()), data.cvs.data(),
                                static_cast<int>(data.knots.size()), data.knots.data(), data.periodic,
                                data.periodic, surface, made);
    loaded.reset(ZqCVCurveOnSurface::Cast(made));
    if (loaded == nullptr) delete made;
  }
  if (result == IOResultOk && loaded == nullptr) result = IOResultError;
  // The id list is read in place: the stream fixes its entries up later at their addresses.
  if (result == IOResultOk) result = m_cvs.Load(iload);
  const IOResult left = iload->LeaveChunk();
  if (result != IOResultOk) return result;
  if (left != IOResultOk) return left;

  ClearCaches();
  SetTemplate(std::move(loaded));
  m_periodic = data.periodic != 0 ? 1 : 0;
  m_autoReParam = StoredMode(data.mode);
  m_links.clear();
  if (m_postLoad == nullptr) {
    m_postLoad = new (std::nothrow) PostLoad(this);
    if (m_postLoad == nullptr) return IOResultError;
    iload->QueuePostLoadCallback(m_postLoad);
  }
  return IOResultOk;
}

IOResult KxWhole2dSurfaceCurve::SaveState(ISave* isave, BOOL callBase) {
  if (callBase) {
    const IOResult result = Base::SaveState(isave, callBase);
    if (result != IOResultOk) return result;
  }
  IOResult result = m_trim.SaveState(isave);
  const int32_t hasTemplate = m_template != nullptr ? 1 : 0;
  if (result == IOResultOk)
    result = KxWriteRaws(isave, m_periodic, static_cast<int32_t>(m_autoReParam), hasTemplate);
  if (result == IOResultOk && hasTemplate != 0) result = m_template->Save(isave);
  if (result == IOResultOk) result = m_cvs.Save(isave);
  if (result == IOResultOk) result = KxSaveCVLinkState(isave, m_links);
  return result;
}

IOResult KxWhole2dSurfaceCurve::LoadState(ILoad* iload, BOOL callBase) {
  if (callBase) {
    const IOResult result = Base::LoadState(iload, callBase);
    if (result != IOResultOk) return result;
  }
  KxSurfaceTrim trim;
  IOResult result = trim.LoadState(iload);
  int32_t periodic = 0, mode = 0, hasTemplate = 0;
  if (result == IOResultOk) result = KxReadRaws(iload, periodic, mode, hasTemplate);
  if (result != IOResultOk) return result;
  std::unique_ptr<ZqCVCurveOnSurface> loaded;
  if (hasTemplate != 0) {
    loaded.reset(new (std::nothrow) ZqCVCurveOnSurface());
    if (loaded == nullptr || loaded->Load(iload) != IOResultOk || !loaded->IsValid()) return IOResultError;
  }
  KxObjectId2dArray ids(0, 1);
  if (ids.Load(iload) != IOResultOk) return IOResultError;
  std::vector<Link> links;
  if (KxLoadCVLinkState(iload, ids, links) != IOResultOk) return IOResultError;

  m_trim = trim;
  m_periodic = periodic;
  m_autoReParam = StoredMode(mode);
  SetTemplate(std::move(loaded));
  m_cvs = ids;
  m_links = links;
  Invalidate(1);
  if (m_template != nullptr) ResizeCVs(m_template->UVNumberOfCV());
  for (int i = 0; i < CVCount(); ++i) {
    if (KxCV* cv = KxLiveGridCV(Model(), m_cvs, m_links, i)) cv->Invalidate(1);
  }
  return IOResultOk;
}
