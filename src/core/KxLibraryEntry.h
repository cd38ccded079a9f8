// The library entry: what runs when libkx is loaded and unloaded, the module handle it keeps and the
// one process-wide lock. Attach runs from a static initialiser that precedes the library's other
// static initialisers; detach runs at the library's exit.
#pragma once

#include <mutex>

#include "core/KxExport.h"
#include "host/HostTypes.h"

// Why the entry is called.
enum KxEntryReason : int { KxProcessDetach = 0, KxProcessAttach = 1 };

// On attach: switches the host's string locale to the language pack, makes the process-wide lock
// ready and sets the module handle. On detach: clears the module handle. TRUE for every reason.
KX_API BOOL KxLibraryEntry(KxEntryReason reason);

// The library's module handle (the owner of its resources): null before attach and after detach.
KX_API const void* KxModuleHandle();

// The only lock of the system, recursive so nested surface builds on one thread re-enter it.
KX_API std::recursive_mutex& KxProcessLock();
