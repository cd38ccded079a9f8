// Test support for models that go through the scene file: the round trip, and the objects of a class a
// model lists.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/KxModel.h"
#include "host/ReferenceHolder.h"
#include "host/SceneFile.h"

namespace sceneroundtrip {

// Saves model through the scene file and loads it back; the loaded model is held by holder.
inline KxModel* SavedAndLoaded(KxModel* model, ReferenceHolder& holder) {
  std::vector<uint8_t> bytes;
  std::string text;
  EXPECT_TRUE(SceneFile::Save(model, bytes, {}, &text)) << text;
  ReferenceTarget* loaded = SceneFile::Load(bytes, &text);
  EXPECT_NE(loaded, nullptr) << text;
  if (loaded == nullptr) return nullptr;
  holder.Add(loaded);
  return dynamic_cast<KxModel*>(loaded);
}

// The objects of model m of class T, in list order.
template <class T>
std::vector<T*> ObjectsOf(KxModel* m) {
  std::vector<T*> out;
  for (int i = 0; i < m->ObjectListCount(); ++i) {
    if (auto* o = dynamic_cast<T*>(m->ObjectListEntry(i))) out.push_back(o);
  }
  return out;
}

}  // namespace sceneroundtrip
