// Compiled into every program and library that links kxnurbs::kx, so that the linker keeps libkx
// needed even under -Wl,--as-needed: the library's classes register for scene loading from its static
// initialisers, and a program that only loads scenes (SceneFile::LoadFile lives in libkxhost) would
// otherwise reference nothing of libkx and get it dropped. The call does nothing else.
#include "core/KxLibraryEntry.h"

namespace {

[[maybe_unused]] const bool kKxLibraryLoaded = (KxModuleHandle(), true);

}  // namespace
