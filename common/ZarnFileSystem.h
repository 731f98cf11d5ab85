// Folder operations of the programs: create one folder with a short retry, create a folder with
// all missing parents, delete a folder through the shell (recycle bin where the volume has one).
// Results are COM-style status codes: 0 success, negative failure. Nothing is logged here.
//
//   if (CreateDirectoryTree(folder.c_str()) != 0) { ... log ... }
#pragma once

#include <windows.h>

// 0 when the folder exists afterwards (also when another process made it meanwhile); E_FAIL when
// the path is a file; otherwise the last failure of five attempts 250 ms apart.
[[nodiscard]] long CreateDirectoryWithRetry(const wchar_t* path);

// Creates the folder and every missing parent, shallowest first.
[[nodiscard]] long CreateDirectoryTree(const wchar_t* path);

// Deletes a folder with the shell's file operation (silent, undoable). A path that is not an
// existing folder is left alone and gives 0. COM must be initialised on the calling thread.
[[nodiscard]] long DeletePathWithShell(const wchar_t* path);
