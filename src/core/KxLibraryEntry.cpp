// The library entry, its module handle and the process-wide lock, with the static object whose
// construction and destruction stand for the process attach and detach of the library.
#include "core/KxLibraryEntry.h"

#include "host/HostUtil.h"

namespace {

// The address of this variable serves as the module handle: it identifies the library's own
// compiled-in resources.
const char kModuleToken = 0;

// Constant-initialised, so it is valid before any constructor runs and after every destructor.
const void* g_moduleHandle = nullptr;

// Attaches before the library's other static initialisers (a name built from the string table must
// never see a null string) and detaches at the library's exit.
struct LibraryAttachment {
  LibraryAttachment() { KxLibraryEntry(KxProcessAttach); }
  ~LibraryAttachment() { KxLibraryEntry(KxProcessDetach); }
};

__attribute__((init_priority(101))) LibraryAttachment g_attachment;

}  // namespace

BOOL KxLibraryEntry(KxEntryReason reason) {
  if (reason == KxProcessAttach) {
    OvrexSDK::Util::UseLanguagePackLocale();
    KxProcessLock();
    g_moduleHandle = &kModuleToken;
  } else if (reason == KxProcessDetach) {
    g_moduleHandle = nullptr;
  }
  return TRUE;
}

const void* KxModuleHandle() { return g_moduleHandle; }

std::recursive_mutex& KxProcessLock() {
  // A function-local static: made on first use, whatever the order of static construction.
  static std::recursive_mutex lock;
  return lock;
}
