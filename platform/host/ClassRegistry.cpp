// The class registry's table. It lives in a function-local static so registrations made from static
// initialisers of other libraries find it constructed whatever the load order.
#include "host/ClassRegistry.h"

#include <map>
#include <tuple>

namespace {

using ClassKey = std::tuple<uint32_t, uint32_t, uint32_t>;

std::map<ClassKey, LoadFactory>& Table() {
  static std::map<ClassKey, LoadFactory> table;
  return table;
}

}  // namespace

void ClassRegistry::Register(HostClassId classId, uint32_t superClass, LoadFactory factory) {
  const ClassKey key{classId.a, classId.b, superClass};
  if (factory) {
    Table()[key] = factory;
  } else {
    Table().erase(key);
  }
}

LoadFactory ClassRegistry::Find(HostClassId classId, uint32_t superClass) {
  const auto& table = Table();
  auto it = table.find(ClassKey{classId.a, classId.b, superClass});
  return it == table.end() ? nullptr : it->second;
}

ClassRegistry& ClassRegistry::Instance() {
  static ClassRegistry registry;
  return registry;
}
