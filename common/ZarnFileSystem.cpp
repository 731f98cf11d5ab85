/*
 * Creates folders with a bounded retry and deletes them through the shell's file operation,
 * returning 0 or a negative status. CreateDirectoryTree first tries the full path. It then climbs
 * toward the root with CutLastComponent until some level can be made, and finally creates the
 * remembered levels shallowest first.
 */
#include "common/ZarnFileSystem.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "core/VtError.h"
#include "platform/file_operation/FileOperation.h"

namespace {

constexpr int kCreateAttempts = 5;
constexpr DWORD kCreateRetryDelayMs = 250;
// Silent, no confirmation, undoable (recycle bin), no error boxes.
constexpr DWORD kDeleteFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI;

bool IsExistingDirectory(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Cuts the last component; false when that no longer shortens the path (a root or bare name).
bool CutLastComponent(std::wstring* path) {
  // PathRemoveFileSpecW edits a terminated buffer in place, so the path is copied into one first.
  std::vector<wchar_t> buffer(path->begin(), path->end());
  buffer.push_back(L'\0');
  PathRemoveFileSpecW(buffer.data());
  std::wstring shorter(buffer.data());
  if (shorter.empty() || shorter.size() >= path->size()) return false;
  *path = std::move(shorter);
  return true;
}

template <typename T>
struct ComReleaser {
  T* object = nullptr;
  ~ComReleaser() {
    if (object) object->Release();
  }
};

}  // namespace

long CreateDirectoryWithRetry(const wchar_t* path) {
  if (!path || !*path) return E_FAIL;
  const DWORD attributes = GetFileAttributesW(path);
  // An existing entry settles it at once: a folder succeeds and a file gives E_FAIL without
  // retrying.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : E_FAIL;

  for (int attempt = 1;; ++attempt) {
    if (CreateDirectoryW(path, nullptr)) return 0;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return 0;
    // Five attempts with four 250 ms sleeps between them, so about one second at most.
    if (attempt == kCreateAttempts) return VtHresultFromError(static_cast<long>(error));
    Sleep(kCreateRetryDelayMs);
  }
}

long CreateDirectoryTree(const wchar_t* path) {
  if (!path || !*path) return E_FAIL;
  long status = CreateDirectoryWithRetry(path);
  if (status == 0) return 0;

  // Climb until a folder exists or can be made, remembering every path on the way.
  std::vector<std::wstring> missing;
  std::wstring current = path;
  do {
    missing.push_back(current);
    if (!CutLastComponent(&current)) return status;
    status = CreateDirectoryWithRetry(current.c_str());
  } while (status != 0);

  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    status = CreateDirectoryWithRetry(it->c_str());
    if (status != 0) break;
  }
  return status;
}

long DeletePathWithShell(const wchar_t* path) {
  if (!path || !IsExistingDirectory(path)) return 0;

  ComReleaser<IFileOperation> operation;
  HRESULT hr = VtCreateFileOperation(&operation.object);
  if (FAILED(hr)) return hr;

  ComReleaser<IShellItem> item;
  hr = SHCreateItemFromParsingName(path, nullptr, IID_PPV_ARGS(&item.object));
  if (SUCCEEDED(hr)) hr = operation.object->SetOperationFlags(kDeleteFlags);
  if (SUCCEEDED(hr)) hr = operation.object->DeleteItem(item.object, nullptr);
  if (SUCCEEDED(hr)) hr = operation.object->PerformOperations();
  // An item that is already gone also counts as deleted.
  if (FAILED(hr) && HRESULT_CODE(hr) == ERROR_FILE_NOT_FOUND) return 0;
  return hr;
}
