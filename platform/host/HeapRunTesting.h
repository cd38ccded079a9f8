// Test hook of the heap runs: the sanitizer build carves no objects from slabs (so the leak checker
// sees every object) unless a test of the slabs themselves turns carving on. No effect elsewhere.
// For the project's own tests; not installed.
#pragma once

void CarveInHeapRunsUnderSanitizerForTesting(bool carve);
