// The shell's file-operation object (IFileOperation), with a stand-in where the system only has a
// stub: under Wine every method answers E_NOTIMPL. The stand-in keeps the same interface and
// carries out deletions through SHFileOperationW with the same flags (no UI, confirmation or error
// boxes when asked; recycle bin when FOF_ALLOWUNDO is set), so callers are written once against
// IFileOperation and a real Windows build keeps the real object.
//
//   IFileOperation* operation = nullptr;
//   HRESULT hr = VtCreateFileOperation(&operation);
//   ... operation->SetOperationFlags(...); operation->DeleteItem(item, nullptr);
//   ... operation->PerformOperations(); operation->Release();
#pragma once

#include <windows.h>
#include <shobjidl.h>

// The system's object when it works, otherwise the stand-in. COM must be initialised.
HRESULT VtCreateFileOperation(IFileOperation** operation);

// The stand-in alone (tests drive it directly to check the fallback on every platform).
HRESULT VtCreateShellFileOperationFallback(IFileOperation** operation);
