// KxModel: the conversion of the oldest file version's objects into current ones after a load. The
// older surfaces (set A), curves (B) and surface curves (C) are replaced by their counterparts, which
// take over name, persistent id, owners and references; the older free control vertices (D) are
// deleted. Only objects of the older classes are made anew: current objects that an older one brings
// along are re-pointed to the counterparts, never copied, so no original stays behind as a duplicate.
#include <string>
#include <vector>

#include "core/KxIdToIdMap.h"
#include "core/KxModel.h"
#include "core/KxObject.h"
#include "core/KxObjectIdSet.h"
#include "host/CachedCast.h"

namespace {

// Makes the current counterpart of an older object (not registered); null when it cannot.
using MakeCounterpart = KxObject* (*)(KxObject& older);

// The older classes by exact type code, with their names; each becomes the current class of its name
// without the 25 (Kx25CVSurface a KxCVSurface). The current classes' conversion constructors are
// listed here as they arrive; an older object whose entry has none refuses the conversion.
struct OlderClass {
  Kx::Types type;
  const char* name;
  MakeCounterpart make;
};
const OlderClass kOlderClasses[] = {
    {Kx::Kx25NonDependentCVType, "Kx25NonDependentCV", nullptr},
    {Kx::Kx25NonDependentCVLiteType, "Kx25NonDependentCVLite", nullptr},
    {Kx::Kx252dCVType, "Kx252dCV", nullptr},
    {Kx::Kx25WholeCVCurveType, "Kx25WholeCVCurve", nullptr},
    {Kx::Kx25TrimmedCVCurveType, "Kx25TrimmedCVCurve", nullptr},
    {Kx::Kx25Whole2dSurfaceCurveType, "Kx25Whole2dSurfaceCurve", nullptr},
    {Kx::Kx25Trimmed2dSurfaceCurveType, "Kx25Trimmed2dSurfaceCurve", nullptr},
    {Kx::Kx25WholeSurfaceFitPointCurveType, "Kx25WholeSurfaceFitPointCurve", nullptr},
    {Kx::Kx25TrimmedSurfaceFitPointCurveType, "Kx25TrimmedSurfaceFitPointCurve", nullptr},
    {Kx::Kx25CVSurfaceType, "Kx25CVSurface", nullptr},
};

std::string NotConvertedYet(const OlderClass& older) {
  return std::string("the file holds objects of the older class ") + older.name +
         ", which is not converted yet";
}

const OlderClass* OlderClassOf(const KxObject& object) {
  for (const OlderClass& older : kOlderClasses) {
    if (older.type == object.Type()) return &older;
  }
  return nullptr;
}

KxObject* ObjectOf(ReferenceTarget* id) { return CachedCast<KxObject>(id); }

// Every object of kind joins set, in list order, followed by what converts with it.
void CollectWithCompanions(KxModel& model, Kx::Types kind, KxObjectIdSet& members,
                           KxObjectIdSet& conversion) {
  KxObjectIdSet found;
  model.AppendIdSetByKindOf(kind, found);
  for (int i = 0; i < found.Count(); ++i) {
    KxObject* object = ObjectOf(found.GetIdByIndex(i));
    if (object == nullptr) continue;
    members.Add(object->ObjectId());
    conversion.Add(object->ObjectId());
    object->ConvertAlsoIdSet(conversion);
  }
}

}  // namespace

bool KxModel::ConvertOlderObjects(std::string& reason) {
  KxObjectIdSet conversion(-1);
  KxObjectIdSet surfaces;
  KxObjectIdSet curves;
  KxObjectIdSet surfaceCurves;
  KxObjectIdSet vertices;
  CollectWithCompanions(*this, Kx::Kx25CVSurfaceType, surfaces, conversion);
  AppendIdSetByKindOf(Kx::Kx25NonDependentCVType, vertices);
  CollectWithCompanions(*this, Kx::Kx25CVCurveType, curves, conversion);
  CollectWithCompanions(*this, Kx::Kx25SurfaceFitPointCurveType, curves, conversion);
  CollectWithCompanions(*this, Kx::Kx252dSurfaceCurveType, surfaceCurves, conversion);

  // Refused before anything changes.
  std::vector<std::pair<KxObject*, MakeCounterpart>> older;
  for (int i = 0; i < conversion.Count(); ++i) {
    KxObject* object = ObjectOf(conversion.GetIdByIndex(i));
    const OlderClass* olderClass = object != nullptr ? OlderClassOf(*object) : nullptr;
    if (olderClass == nullptr) continue;
    if (olderClass->make == nullptr) {
      reason = NotConvertedYet(*olderClass);
      return false;
    }
    older.emplace_back(object, olderClass->make);
  }
  for (int i = 0; i < vertices.Count(); ++i) {
    KxObject* object = ObjectOf(vertices.GetIdByIndex(i));
    const OlderClass* olderClass = object != nullptr ? OlderClassOf(*object) : nullptr;
    if (olderClass != nullptr && olderClass->make == nullptr) {
      reason = NotConvertedYet(*olderClass);
      return false;
    }
  }
  if (older.empty()) {
    DeleteObject(0, vertices);
    return true;
  }

  KxIdToIdMap map;
  map.SetSize(conversion.Count());
  std::vector<KxObject*> made;
  for (const auto& [object, make] : older) {
    KxObject* counterpart = make(*object);
    if (counterpart == nullptr) continue;
    AddObject(counterpart, counterpart->Type());
    map.AddMapping(object->ObjectId(), counterpart->ObjectId());
    made.push_back(counterpart);
  }
  for (KxObject* counterpart : made) counterpart->ConvertRemapReferences(map, TRUE);
  // Current objects brought along keep their place and refer to the counterparts from now on.
  for (int i = 0; i < conversion.Count(); ++i) {
    KxObject* object = ObjectOf(conversion.GetIdByIndex(i));
    if (object != nullptr && OlderClassOf(*object) == nullptr) object->ConvertRemapReferences(map, TRUE);
  }

  KxObjectIdSet replaced = surfaces;
  replaced += curves;
  replaced += surfaceCurves;
  for (int i = 0; i < replaced.Count(); ++i) {
    ReferenceTarget* id = replaced.GetIdByIndex(i);
    ReferenceTarget* counterpart = nullptr;
    if (map.Map(id, counterpart) != Kx::Success || counterpart == nullptr) continue;
    ReplaceObject(0, ObjectOf(id), ObjectOf(counterpart));
  }
  // Vertices an earlier step has removed are skipped by the set deletion.
  DeleteObject(0, vertices);
  return true;
}
