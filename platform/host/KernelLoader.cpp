// The kernel loader's registry: a fixed table, constant-initialised and trivially destructible, so
// registrations made from static initialisers and removals made from exit handlers of any module
// are safe whatever the order of static construction and destruction.
#include "host/KernelLoader.h"

namespace {

constexpr int kMaxInstances = 16;
void* g_instances[kMaxInstances] = {};

}  // namespace

void KernelLoader::Register(void* instance) {
  if (instance == nullptr || IsRegistered(instance)) return;
  for (void*& slot : g_instances) {
    if (slot == nullptr) {
      slot = instance;
      return;
    }
  }
}

void KernelLoader::Unregister(void* instance) {
  if (instance == nullptr) return;
  for (void*& slot : g_instances) {
    if (slot == instance) slot = nullptr;
  }
}

bool KernelLoader::IsRegistered(void* instance) {
  if (instance == nullptr) return false;
  for (void* slot : g_instances) {
    if (slot == instance) return true;
  }
  return false;
}
