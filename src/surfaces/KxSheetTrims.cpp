// Making a trimmed kernel sheet free: the CV surface of its base, a surface-space CV curve per trim
// edge, the trims stacked loop by loop, and the outermost surface put in the old surface's place.
#include "surfaces/KxSheetTrims.h"

#include <memory>
#include <vector>

#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxWhole2dSurfaceCurve.h"
#include "geom/TqArray.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqISurfaces.h"
#include "kernel/ZqSheetSurface.h"
#include "kernel/ZqSurface.h"
#include "surfaces/KxCVSurface.h"
#include "surfaces/KxMultiTrimmedSurface.h"
#include "surfaces/KxSurface.h"

KxSurface* KxBuildSheetTrims(KxModel* model, const ZqSurface& s, KxSurface* cv, KxObjectIdSet& made) {
  const ZqSheetSurface* sheet = ZqSheetSurface::Cast(&s);
  const ZqFace* face = sheet != nullptr ? sheet->GetFaceByIndex(0) : nullptr;
  if (face == nullptr) return cv;
  KxSurface* current = cv;
  for (int l = 0; l < face->NumberOfLoops(); ++l) {
    const ZqLoop* loop = face->GetLoopByIndex(l);
    if (loop == nullptr || loop->IsANaturalLoop()) continue;
    std::vector<KxWhole2dSurfaceCurve*> curves;
    for (int e = 0; e < loop->NumberOfEdges(); ++e) {
      const ZqEdge* edge = loop->GetEdgeByIndex(e);
      if (edge == nullptr || edge->IsANaturalEdge()) continue;
      int order = 0, rational = 0, count = 0, knotCount = 0;
      TqArray<ZqControlVertex> cvs;
      TqArray<double> knots;
      if (edge->NurbsCurveData(order, rational, count, cvs, knotCount, knots) != ZqI::eOk) return nullptr;
      // A closed (periodic) trim edge is passed as one: its knots are one period, which the open form
      // refuses.
      const int periodic = edge->IsPeriodic() ? 1 : 0;
      ZqCurve* onSheet = nullptr;
      if (ZqI::CreateCVCurveOnSurface(order, count, cvs.asArrayPtr(), knotCount, knots.asArrayPtr(), periodic,
                                      periodic, sheet, onSheet) != ZqI::eOk)
        return nullptr;
      const std::unique_ptr<ZqCurve> kernelCurve(onSheet);
      auto* curve = new KxWhole2dSurfaceCurve(model, kernelCurve.get(), current);
      made.Add(curve->ObjectId());
      if (curve->Template() == nullptr) return nullptr;
      curves.push_back(curve);
    }
    // A closed trim keeps what lies inside it: right for the outer boundary, but a hole keeps what lies
    // outside it.
    const Kx::TrimType keep = loop->LoopType() == 0 ? Kx::TrimKeep : Kx::TrimKeepOther;
    if (curves.size() == 1) {
      // The model's trim: the trimmed surface takes current's place and keeps it as its hidden input.
      if (curves.front()->TrimSurface(keep) != Kx::Success) return nullptr;
      KxSurface* trimmed = curves.front()->TrimmedSurface();
      if (trimmed == nullptr) return nullptr;
      made.Add(trimmed->ObjectId());
      current = trimmed;
      continue;
    }
    auto* multi = new KxMultiTrimmedSurface(model, current);
    made.Add(multi->ObjectId());
    current = multi;
    for (KxWhole2dSurfaceCurve* curve : curves) {
      if (multi->AppendTrimCurveGenerator(curve) != Kx::Success) return nullptr;
    }
    if (multi->SetTrimType(keep) != Kx::Success) return nullptr;
  }
  return current;
}

ReferenceTarget* KxMakeFreeSheet(int t, KxSurface* from, const ZqSurface& shape) {
  KxModel* model = from != nullptr ? from->Model() : nullptr;
  if (model == nullptr) return nullptr;
  from->SetAboutToBeDeleted(t, 1);
  auto* cv = new KxCVSurface(model, shape);
  KxObjectIdSet made(0, 19);
  made.Add(cv->ObjectId());
  KxSurface* outermost = KxBuildSheetTrims(model, shape, cv, made);
  ReferenceTarget* id = outermost != nullptr ? outermost->TakePlaceOf(t, from, nullptr, from, t) : nullptr;
  if (id == nullptr) {
    // What was made goes again, newest first, and the surface stays as it was.
    for (int i = made.Count() - 1; i >= 0; --i) {
      if (model->FindObject(made.GetIdByIndex(i)) != nullptr)
        model->DeleteObject(t, made.GetIdByIndex(i), nullptr, 1);
    }
    from->SetAboutToBeDeleted(t, 0);
  }
  return id;
}
