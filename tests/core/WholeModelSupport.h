// Test support for whole-model scene files: a model holding an object of every kind the library has
// (parameters, transforms, rays, free and light control vertices, free points, offset points, CV curves
// sharing a fused vertex, points on curves that trim them, an intersection point trimming two curves,
// fit-point, blend, chamfer and fillet curves, transform, offset and mirror curves, settings changed
// from the defaults, several of them animated, optionally an empty list entry), and a description of a
// model object by object, sampled at several times, to compare two models with. Only the library's
// own classes are used, so the files saved from it are seeds for any loader of whole models.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/KxClassIds.h"
#include "core/KxMasterControl.h"
#include "core/KxModel.h"
#include "core/KxObjectId2dArray.h"
#include "core/KxObjectIdArray.h"
#include "curves/KxBlendCurve.h"
#include "curves/KxChamferCurve.h"
#include "curves/KxCurve.h"
#include "curves/KxCurveFamilies.h"
#include "curves/KxFilletCurve.h"
#include "curves/KxFitPointCurve.h"
#include "curves/KxMirrorCurve.h"
#include "curves/KxOffsetCurve.h"
#include "curves/KxTransformCurve.h"
#include "curves/KxWholeCVCurve.h"
#include "host/AnimateMode.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/PolyShape.h"
#include "host/SceneFile.h"
#include "host/Streams.h"
#include "host/TessApprox.h"
#include "kernel/ZqCVCurve.h"
#include "params/KxCV.h"
#include "params/KxCurveCurveIntersectionPoint.h"
#include "params/KxCurveParameterPoint.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"
#include "params/KxNonDependentPoint.h"
#include "params/KxPoint.h"
#include "params/KxPointOffsetPoint.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"

namespace wholemodel {

// A CV curve of degree 1 through points, or of the given degree.
inline ZqCVCurve Polygon(const std::vector<TqGePoint3d>& points, int degree = 1) {
  std::vector<ZqControlVertex> cvs;
  for (const TqGePoint3d& p : points) cvs.emplace_back(p, 1.0);
  const int n = static_cast<int>(points.size());
  std::vector<double> knots;
  for (int i = 0; i <= degree; ++i) knots.push_back(0.0);
  for (int i = 1; i < n - degree; ++i) knots.push_back(static_cast<double>(i) / (n - degree));
  for (int i = 0; i <= degree; ++i) knots.push_back(1.0);
  return ZqCVCurve(degree, n, cvs.data(), static_cast<int>(knots.size()), knots.data(), false);
}

inline KxWholeCVCurve* NewCurve(KxModel* model, const wchar_t* name, const ZqCVCurve& shape) {
  auto* curve = new KxWholeCVCurve(model, shape);
  curve->SetName(name);
  return curve;
}

inline SetXFormPacket Assign(const TqGeMatrix3d& m) { return MakeAssignPacket(KxTransform::OvrexMat(m)); }

inline KxObject* Named(KxModel* model, const wchar_t* name) {
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model->ObjectListEntry(i));
    if (object != nullptr && object->Name() != nullptr && std::wstring(object->Name()) == name) return object;
  }
  return nullptr;
}

// Fills into with an object of every kind; returns with animate mode off. With emptyEntry an object is
// deleted last, leaving an empty entry in the list (saved and counted; a load compacts it away).
inline void Populate(KxModel* into, bool emptyEntry = false) {
  // (Fusing below deletes the vertices it replaces: their entries stay empty until a compaction.)
  KxReal* offset = new KxReal(into, L"Offset", 1.5, 1);
  new KxReal(into, L"Tension 1", 0.25, 0, KxBounds(KxBoundsClosed, 0, 1));
  KxReal* gone = new KxReal(into, L"Gone", 2.0, 0);
  KxTransform* placed = new KxTransform(
      into, L"Transform", Assign(KxTransform::GeMat(RotateZMatrix(0.3f) * TransMatrix(Point3(1, 2, 3)))));
  new KxRay(into, L"Axis", TqGeRay3d(TqGePoint3d(1, 0, 2), TqGeVector3d(0, 1, 0)),
            Assign(KxTransform::GeMat(TransMatrix(Point3(-4, 0, 1)))), TqGeMatrix3d());

  auto* freeCV = new KxNonDependentCV(into, ZqControlVertex(1, 1, 0, 1));
  auto* lite = new KxNonDependentCVLite(into, ZqControlVertex(3, 0, 1, 1));
  auto* freePoint = new KxNonDependentPoint(into, TqGePoint3d(1, 2, 3));
  freePoint->SetName(L"Free point");
  auto* offsetPoint = new KxPointOffsetPoint(into, freePoint, KxOffsetXYZ);
  offsetPoint->SetOffset(0, KxPointOffsetX, 0.5);

  KxWholeCVCurve* across = NewCurve(into, L"Across", Polygon({{0, 0, 0}, {4, 0, 0}}));
  KxWholeCVCurve* upright = NewCurve(into, L"Upright", Polygon({{1, -2, 0}, {1, 2, 0}}));
  KxWholeCVCurve* slanted = NewCurve(into, L"Slanted", Polygon({{0, 1, 0}, {3, 4, 0}}));
  KxWholeCVCurve* arch = NewCurve(into, L"Arch", Polygon({{4, 0, 0}, {5, 2, 0}, {7, 2, 1}, {8, 0, 0}}, 3));
  // The arch starts where the line across ends, on one shared vertex; the shared vertex is keyed.
  auto* shared = new KxNonDependentCV(into, ZqControlVertex(4, 0, 0, 1));
  for (auto [curve, i] : {std::pair{across, 1}, std::pair{arch, 0}}) {
    ReferenceTarget* old = curve->EditableCVId(i);
    curve->FuseCV(old, shared->ObjectId());
    into->DeleteObject(old, curve);
  }
  shared->SetFused(1);  // as the model's fuse marks it
  arch->SetTransform(0, Assign(KxTransform::GeMat(TransMatrix(Point3(0, 0, 1)))));
  arch->AutoReparameterize(0, Kx::AutoReParamUniform);

  // Cuts both lines where they cross: the part of the first after it, of the second after it.
  auto* crossing = new KxCurveCurveIntersectionPoint(into, across, 0.6, upright, 0.8);
  crossing->TrimCurve1(Kx::TrimKeep);
  crossing->TrimCurve2(Kx::TrimKeepOther);
  auto* onSlanted = new KxCurveParameterPoint(into, slanted, 0.75, KxOffsetNormal, 0);
  onSlanted->TrimCurve(Kx::TrimKeep);
  onSlanted->SetOffset(0, KxCurveParameterOffsetX, 0.25);
  new KxCurveParameterPoint(into, arch, 0.5, KxOffsetXYZ, 0);

  new KxWholeTransformCurve(into, onSlanted->TrimmedCurve(),
                            Assign(KxTransform::GeMat(TransMatrix(Point3(0, 0, 2)))));
  new KxWholeOffsetCurve(into, crossing->TrimmedCurve1(), 0.5);
  new KxWholeMirrorCurve(into, crossing->TrimmedCurve2(), Assign(TqGeMatrix3d()), KxMirrorY, 1.0);

  // Fit-point curves: through points of the model, and through points of their own.
  KxObjectIdArray through;
  through.Add(freePoint->ObjectId());
  through.Add((new KxNonDependentPoint(into, TqGePoint3d(2, 5, 0)))->ObjectId());
  through.Add((new KxNonDependentPoint(into, TqGePoint3d(4, 4, 1)))->ObjectId());
  new KxWholeFitPointCurve(into, through);
  TqArray<TqGePoint3d> own;
  for (const TqGePoint3d& p : {TqGePoint3d(0, -3, 0), TqGePoint3d(2, -4, 0), TqGePoint3d(5, -3, 1)})
    own.append(p);
  new KxWholeFitPointCurve(into, own);

  // A corner rounded by a fillet and another cut by a chamfer, each trimming both lines; a blend from
  // the arch's end to a hook.
  KxWholeCVCurve* left = NewCurve(into, L"Left", Polygon({{-2, 10, 0}, {10, 10, 0}}));
  KxWholeCVCurve* up = NewCurve(into, L"Up", Polygon({{0, 8, 0}, {0, 20, 0}}));
  auto* fillet = new KxWholeFilletCurve(into, left, 0.9, up, 0.9, 0.5);
  fillet->TrimFromCurve(Kx::TrimKeep);
  fillet->TrimToCurve(Kx::TrimKeep);
  KxWholeCVCurve* base = NewCurve(into, L"Base", Polygon({{20, -2, 0}, {20, 10, 0}}));
  KxWholeCVCurve* side = NewCurve(into, L"Side", Polygon({{18, 0, 0}, {30, 0, 0}}));
  auto* chamfer = new KxWholeChamferCurve(into, base, 0.9, side, 0.9);
  chamfer->TrimFromCurve(Kx::TrimKeep);
  chamfer->TrimToCurve(Kx::TrimKeep);
  KxWholeCVCurve* hook = NewCurve(into, L"Hook", Polygon({{10, 1, 0}, {12, 3, 0}, {11, 5, 0}}, 2));
  new KxWholeBlendCurve(into, arch, 1.0, hook, 0.0);

  SetAnimateMode(true);
  offset->SetReal(10, 4.0);
  offset->SetReal(20, -2.0);
  placed->SetTransform(10, Assign(KxTransform::GeMat(RotateXMatrix(1.0f) * TransMatrix(Point3(0, 5, 0)))));
  freeCV->SetCV(10, ZqControlVertex(2, 1, 0, 1));
  freeCV->SetCV(20, ZqControlVertex(2, 3, 0, 1.5));
  lite->SetCV(15, ZqControlVertex(3, 1, 1, 1));
  shared->SetCV(10, ZqControlVertex(4, 1, 0, 1));
  auto* archTop = dynamic_cast<KxCV*>(arch->EditableCVId(2));
  if (archTop != nullptr) archTop->SetCV(20, ZqControlVertex(7, 4, 1, 2));
  freePoint->SetPoint(10, TqGePoint3d(1, 4, 3));
  onSlanted->SetNormalizedParameter(20, 0.5);
  fillet->SetRadius(10, 1.0);
  SetAnimateMode(false);

  if (emptyEntry) into->DeleteObject(gone, nullptr);

  into->SetViewPreset(KxTessPreset1);
  into->SetLockViewCurveTess(0);
  KxZqCurveApprox kernel = into->GetZqCurveApprox();
  kernel.SetMode(3);
  into->SetZqCurveApprox(kernel);
}

// A small model for seeds: two CV curves sharing a vertex, crossed by a third, an intersection point
// trimming two of them, a keyed parameter and a keyed vertex.
inline void PopulateSmall(KxModel* into) {
  KxReal* offset = new KxReal(into, L"Offset", 1.5, 1);
  KxWholeCVCurve* across = NewCurve(into, L"Across", Polygon({{0, 0, 0}, {4, 0, 0}}));
  KxWholeCVCurve* arch = NewCurve(into, L"Arch", Polygon({{4, 0, 0}, {5, 2, 0}, {8, 0, 0}}, 2));
  KxWholeCVCurve* upright = NewCurve(into, L"Upright", Polygon({{1, -2, 0}, {1, 2, 0}}));
  auto* shared = new KxNonDependentCV(into, ZqControlVertex(4, 0, 0, 1));
  for (auto [curve, i] : {std::pair{across, 1}, std::pair{arch, 0}}) {
    ReferenceTarget* old = curve->EditableCVId(i);
    curve->FuseCV(old, shared->ObjectId());
    into->DeleteObject(old, curve);
  }
  shared->SetFused(1);  // as the model's fuse marks it
  auto* crossing = new KxCurveCurveIntersectionPoint(into, across, 0.6, upright, 0.8);
  crossing->TrimCurve1(Kx::TrimKeep);
  crossing->TrimCurve2(Kx::TrimKeepOther);
  SetAnimateMode(true);
  offset->SetReal(10, 4.0);
  shared->SetCV(10, ZqControlVertex(4, 1, 0, 1));
  SetAnimateMode(false);
  into->CompactObjects();
}

inline std::string Narrow(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  std::string out;
  for (const wchar_t* c = text; *c != 0; ++c) out += *c < 128 ? static_cast<char>(*c) : '?';
  return out;
}

inline std::string Text(const TessApprox* t) {
  if (t == nullptr) return "none";
  std::ostringstream out;
  out << t->type << "/" << t->dist << "/" << t->edge << "/" << t->angle << "/" << t->maxSub;
  return out.str();
}

// What a slot or id refers to: an object of the model by persistent id, or the kind of anything else.
inline std::string RefText(KxModel* model, ReferenceTarget* target) {
  if (target == nullptr) return "-";
  if (auto* object = dynamic_cast<KxObject*>(target)) {
    const bool listed = model->ObjectListPosition(target) >= 0;
    return "#" + std::to_string(object->PersistentId()) + (listed ? "" : "h") + "/" +
           std::to_string(object->Type());
  }
  if (dynamic_cast<Control*>(target) != nullptr) return "ctl";
  return "other";
}

inline void DescribeCurve(std::ostringstream& out, KxCurve* curve, int t) {
  Interval valid = InfiniteTimeInterval;
  ZqCurve* kernel = curve->GetCurve(t, valid);
  if (kernel == nullptr) {
    out << " nocurve";
    return;
  }
  double start = 0;
  double end = 0;
  kernel->ParameterRange(start, end);
  out << " range " << start << "," << end;
  for (int k = 0; k <= 4; ++k) {
    TqGePoint3d p;
    kernel->Evaluate(start + (end - start) * k / 4.0, p);
    out << " " << p.x << "," << p.y << "," << p.z;
  }
  out << " [" << valid.Start() << "," << valid.End() << "]";
  if (PolyLine* line = curve->GetPolyLine(t)) {
    out << " poly " << line->NumPts() << (line->IsClosed() ? "c" : "o");
    for (int i = 0; i < line->NumPts(); i += std::max(1, line->NumPts() / 5))
      out << " " << line->Pt(i).p.x << "," << line->Pt(i).p.y << "," << line->Pt(i).p.z << "/"
          << line->Pt(i).flags;
  }
}

constexpr int kSampleTimes[] = {-5, 0, 5, 10, 15, 20, 40};

inline std::string DescribeObject(KxModel* model, KxObject* object, const std::vector<int>& times) {
  std::ostringstream out;
  out << std::setprecision(10);
  out << object->PersistentId() << " type " << object->Type() << " class " << object->ClassID().a << "/"
      << object->ClassID().b << " name " << Narrow(object->Name()) << " auto " << object->AutoCreated()
      << " model " << (object->Model() == model) << " found "
      << (model->GetObject(object->PersistentId()) == object) << " owners";
  for (int i = 0; i < object->OwnerCount(); ++i) out << " " << RefText(model, object->OwnerId(i));
  out << " slots";
  for (int i = 0; i < object->ReferenceSlotCount(); ++i)
    out << " " << RefText(model, object->ReferenceSlotTarget(i));
  if (auto* cv = dynamic_cast<KxCV*>(object)) out << " fused " << cv->IsFused();
  if (auto* curve = dynamic_cast<KxCurve*>(object)) out << " trimmed " << curve->HasBeenTrimmed();
  for (int t : times) {
    out << " |t" << t;
    Interval valid = InfiniteTimeInterval;
    if (auto* real = dynamic_cast<KxReal*>(object)) out << " " << real->GetReal(t, valid);
    if (auto* transform = dynamic_cast<KxTransform*>(object)) {
      const TqGeMatrix3d m = transform->GetTransform(t, valid);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out << " " << m(r, c);
    }
    if (auto* ray = dynamic_cast<KxRay*>(object)) {
      const TqGeRay3d placed = ray->GetRay(t, valid);
      out << " " << placed.pointOnLine().x << "," << placed.pointOnLine().y << "," << placed.pointOnLine().z
          << " " << placed.direction().x << "," << placed.direction().y << "," << placed.direction().z;
    }
    if (auto* cv = dynamic_cast<KxCV*>(object)) {
      if (ZqControlVertex* v = cv->GetCV(t, valid))
        out << " " << v->x << "," << v->y << "," << v->z << "," << v->w;
      else
        out << " nocv";
    }
    if (auto* point = dynamic_cast<KxPoint*>(object)) {
      if (TqGePoint3d* p = point->GetPoint(t, valid))
        out << " " << p->x << "," << p->y << "," << p->z;
      else
        out << " nopoint";
    }
    if (auto* curve = dynamic_cast<KxCurve*>(object)) DescribeCurve(out, curve, t);
    out << " [" << valid.Start() << "," << valid.End() << "]";
  }
  return out.str();
}

// The model object by object: settings, master control (the served vertices and whether each
// sub-controller is its vertex's point controller), then every list entry. The next persistent id is
// left out (a load may raise it past the loaded objects).
inline std::vector<std::string> Describe(KxModel* model,
                                         const std::vector<int>& times = {std::begin(kSampleTimes),
                                                                          std::end(kSampleTimes)}) {
  std::vector<std::string> lines;
  for (int k = 0; k <= KxApproxSurfDisp; ++k)
    lines.push_back(Text(model->GetTess(static_cast<KxApproxType>(k))));
  lines.push_back("locks " + std::to_string(model->GetLockViewCurveTess()) +
                  std::to_string(model->GetLockRendCurveTess()) + " kernel " +
                  std::to_string(model->GetZqCurveApprox().Mode()));
  std::ostringstream master;
  master << "master";
  if (KxMasterControl* control = model->MasterControl()) {
    master << " model " << (control->Model() == model) << " animated " << control->IsAnimated() << " served";
    const KxObjectIdSet& cvs = control->ControlledCVs();
    Control* controller = control->MasterController();
    for (int i = 0; i < cvs.Count(); ++i) {
      auto* cv = dynamic_cast<KxCV*>(cvs.GetIdByIndex(i));
      master << " " << RefText(model, cvs.GetIdByIndex(i));
      if (cv != nullptr && controller != nullptr)
        master << (controller->SubControllerAt(i) == cv->PointController() ? "=" : "!")
               << (cv->PointController() != nullptr ? "k" : "");
    }
  }
  lines.push_back(master.str());
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model->ObjectListEntry(i));
    lines.push_back(object != nullptr ? DescribeObject(model, object, times) : "empty");
  }
  return lines;
}

// Describe without the empty entries, as a load compacts the list.
inline std::vector<std::string> Compacted(std::vector<std::string> lines) {
  lines.erase(std::remove(lines.begin(), lines.end(), std::string("empty")), lines.end());
  return lines;
}

// The owner bookkeeping of model, one line per fault (none: empty). Every owner a listed object names
// is listed and holds it (in an object slot, its vertex grid or its point grid); a trimmed curve's
// input, a CV curve's vertices and a fit-point curve's points name their holder as owner; every object
// a listed object holds is listed itself (a save would otherwise refuse the model); a curve is hidden
// (has been trimmed) exactly while a listed trimmed curve cuts it.
inline std::vector<std::string> OwnershipFaults(KxModel* model) {
  std::vector<std::string> faults;
  auto name = [&](ReferenceTarget* target) { return RefText(model, target); };
  auto listed = [&](ReferenceTarget* target) { return model->ObjectListPosition(target) >= 0; };
  auto gridOf = [](KxObject* holder, int which) -> const KxObjectId2dArray* {
    // A trimmed curve hands out its input's grid: the input is what holds the vertices or points.
    KxCurve* curve = KxCurve::Cast(holder);
    if (curve != nullptr && curve->IsTrimmed() != 0) return nullptr;
    if (which == 0) {
      auto* cvs = dynamic_cast<KxCVGridOwner*>(holder);
      return cvs != nullptr ? &cvs->GetCVArray() : nullptr;
    }
    auto* points = dynamic_cast<KxPointGridOwner*>(holder);
    return points != nullptr ? &points->GetPointArray() : nullptr;
  };
  auto inGrid = [](const KxObjectId2dArray* grid, ReferenceTarget* id) {
    if (grid == nullptr) return false;
    for (int k = 0; k < grid->Ids().Count(); ++k)
      if (grid->Ids()[k] == id) return true;
    return false;
  };
  auto holds = [&](KxObject* holder, ReferenceTarget* id) {
    for (int i = 0; i < holder->ReferenceSlotCount(); ++i)
      if (!holder->IsControllerRef(i) && holder->ReferenceSlotTarget(i) == id) return true;
    return inGrid(gridOf(holder, 0), id) || inGrid(gridOf(holder, 1), id);
  };
  std::vector<KxObject*> objects;
  std::set<KxCurve*> cutCurves;
  for (int i = 0; i < model->ObjectListCount(); ++i) {
    auto* object = dynamic_cast<KxObject*>(model->ObjectListEntry(i));
    if (object == nullptr) continue;
    objects.push_back(object);
    KxCurve* trimmed = KxCurve::Cast(object);
    if (trimmed != nullptr && trimmed->IsTrimmed() != 0) cutCurves.insert(trimmed->BaseCurve());
  }
  for (KxObject* object : objects) {
    const std::string self = name(object->ObjectId());
    for (int k = 0; k < object->OwnerCount(); ++k) {
      ReferenceTarget* owner = object->OwnerId(k);
      auto* holder = dynamic_cast<KxObject*>(owner);
      if (owner == nullptr || !listed(owner) || holder == nullptr)
        faults.push_back(self + " names an owner outside the model");
      else if (!holds(holder, object->ObjectId()))
        faults.push_back(self + " names owner " + name(owner) + ", which does not hold it");
    }
    for (int i = 0; i < object->ReferenceSlotCount(); ++i) {
      ReferenceTarget* target = object->ReferenceSlotTarget(i);
      if (object->IsControllerRef(i) || target == nullptr || dynamic_cast<KxObject*>(target) == nullptr)
        continue;
      if (!listed(target))
        faults.push_back(self + " holds " + name(target) + " in slot " + std::to_string(i) +
                         ", which is not in the model");
    }
    for (int which = 0; which < 2; ++which) {
      const KxObjectId2dArray* grid = gridOf(object, which);
      if (grid == nullptr) continue;
      for (int k = 0; k < grid->Ids().Count(); ++k) {
        ReferenceTarget* id = grid->Ids()[k];
        auto* held = dynamic_cast<KxObject*>(id);
        if (id == nullptr) continue;
        if (!listed(id) || held == nullptr)
          faults.push_back(self + " keeps " + name(id) + " in its grid, which is not in the model");
        else if (held->IsOwnedBy(object->ObjectId()) == 0)
          faults.push_back(self + " keeps " + name(id) + " in its grid, which does not name it as owner");
      }
    }
    auto* curve = KxCurve::Cast(object);
    if (curve == nullptr) continue;
    KxCurve* input = curve->IsTrimmed() != 0 ? curve->BaseCurve() : nullptr;
    if (input != nullptr && listed(input->ObjectId()) && input->IsOwnedBy(curve->ObjectId()) == 0)
      faults.push_back(self + " cuts " + name(input->ObjectId()) + ", which does not name it as owner");
    const bool cut = cutCurves.count(curve) != 0;
    if ((curve->HasBeenTrimmed() != 0) != cut)
      faults.push_back(self + (cut ? " is cut but shown" : " is hidden but cut by nothing"));
  }
  return faults;
}

// Joined for a test message.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "\n  " + line;
  return out;
}

inline std::vector<uint8_t> Saved(ReferenceTarget* root) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(SceneFile::Save(root, bytes, {}, &error)) << error;
  return bytes;
}

}  // namespace wholemodel
