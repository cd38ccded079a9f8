// Test hook of the scene saves: makes the next SceneFile::SaveFile fail at the given step, as a full
// disk or a crash would (Kill ends the process half-way through writing, for a test's child process).
// For the project's own tests; not installed.
#pragma once

#include "host/AtomicFile.h"

void InjectSceneSaveFaultForTesting(AtomicFileFault fault);
