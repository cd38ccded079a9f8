// Replacing a file's contents so that readers see the old file or the new one, never a part: the new
// contents go into a temporary file in the same folder, which is flushed, synced and renamed over the
// file. Used by scene saves and the configuration store.
//
// What the replacement keeps and what it does not:
//   - A symbolic link stays a link: the file it leads to (followed to the end) is replaced, and the
//     temporary file is made beside that file, so the rename never crosses file systems.
//   - The new file gets the old file's permission bits (and its owner and group where the process may
//     set them); a new file gets the mode asked for, less the umask.
//   - A file with several hard links is replaced under this name only: the other names keep the old
//     contents. Writing in place instead would let a failed write destroy the only copy.
// The temporary file has no name while it is written when the file system allows it (O_TMPFILE): a
// process killed then leaves nothing. Otherwise it gets a short name (kAtomicTempPrefix and eight
// random characters), created exclusively, so any file name the folder accepts can be replaced; such
// names left by a killed save are removed by the next replacement in that folder once they are an
// hour old (younger ones may belong to a save still running).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

constexpr char kAtomicTempPrefix[] = ".kxtmp-";

// Test hook: a step at which the next replacement fails, as a full disk or a crash would. Kill ends
// the process half-way through writing (for tests that run the save in a child process).
enum class AtomicFileFault { None, MidWrite, Sync, Rename, Kill };

// Replaces the file at path with size bytes of data as described above. newFileMode: the mode of a
// file that did not exist (the umask applies). False with a text in error when anything fails; path
// and what it leads to are then as they were and no temporary file is left.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size, mode_t newFileMode,
                           std::string* error, AtomicFileFault fault = AtomicFileFault::None);
