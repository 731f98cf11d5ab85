/*
 * Supplies an IFileOperation: the system's object when it works, otherwise a local class that
 * queues deletions and carries them out with SHFileOperationW. VtCreateFileOperation creates the
 * system object and probes it with SetOperationFlags. It falls back only when the creation or that
 * probe answers E_NOTIMPL or REGDB_E_CLASSNOTREG. In the local class, DeleteItem only records each
 * item's file-system path. PerformOperations then joins the queue into one list, runs a single
 * FO_DELETE with the stored owner window and flags, and records whether the shell reported an
 * abort; the other operation methods answer E_NOTIMPL.
 */
#include "platform/file_operation/FileOperation.h"

#include <shellapi.h>

#include <new>
#include <string>
#include <vector>

namespace {

// IFileOperation over SHFileOperationW: only deletions are supported, everything else reports
// E_NOTIMPL like the stub it replaces.
class ShellFileOperation final : public IFileOperation {
 public:
  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // Only IUnknown and IFileOperation are handed out, both as the same pointer, and the AddRef
    // there is matched by the Release the caller then owes.
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == __uuidof(IFileOperation)) {
      *object = static_cast<IFileOperation*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  // The count starts at one, so the creator's single Release destroys the object; the returned
  // value is the count after the decrement.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
  }

  // What the stand-in does.
  HRESULT STDMETHODCALLTYPE SetOperationFlags(DWORD flags) override {
    flags_ = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOwnerWindow(HWND owner) override {
    owner_ = owner;
    return S_OK;
  }
  // The progress sink is ignored. An item without a file-system path fails with GetDisplayName's
  // error and nothing is queued; the path is copied into the queue before its buffer is freed.
  HRESULT STDMETHODCALLTYPE DeleteItem(IShellItem* item, IFileOperationProgressSink*) override {
    if (!item) return E_INVALIDARG;
    wchar_t* path = nullptr;
    HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr)) return hr;
    pendingDeletes_.emplace_back(path);
    CoTaskMemFree(path);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PerformOperations() override;
  HRESULT STDMETHODCALLTYPE GetAnyOperationsAborted(BOOL* aborted) override {
    if (!aborted) return E_POINTER;
    *aborted = aborted_;
    return S_OK;
  }

  // Not needed by the system: reported as not implemented.
  HRESULT STDMETHODCALLTYPE Advise(IFileOperationProgressSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProgressMessage(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProgressDialog(IOperationsProgressDialog*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProperties(IPropertyChangeArray*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItem(IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItems(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenameItem(IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RenameItems(IUnknown*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MoveItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteItems(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NewItem(IShellItem*, DWORD, LPCWSTR, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }

 private:
  // Private, so the object can only be destroyed through Release.
  ~ShellFileOperation() = default;

  LONG references_ = 1;
  DWORD flags_ = FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR;  // the shell object's defaults
  HWND owner_ = nullptr;
  // Result of the last PerformOperations that reached the shell; stays FALSE before any such run.
  BOOL aborted_ = FALSE;
  std::vector<std::wstring> pendingDeletes_;
};

HRESULT ShellFileOperation::PerformOperations() {
  // An empty queue never calls the shell and leaves aborted_ from the previous run.
  if (pendingDeletes_.empty()) return S_OK;
  // SHFileOperationW takes a list of paths, each NUL-terminated, ended by an empty one.
  std::wstring from;
  for (const std::wstring& path : pendingDeletes_) {
    from += path;
    from.push_back(L'\0');
  }
  from.push_back(L'\0');
  // Cleared before the call, so a failed or cancelled run is not repeated by the next
  // PerformOperations.
  pendingDeletes_.clear();

  SHFILEOPSTRUCTW operation = {};
  operation.hwnd = owner_;
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  // The FOF_ bits of both interfaces are the same; the extended FOFX_ bits have no equivalent.
  operation.fFlags = static_cast<FILEOP_FLAGS>(flags_ & 0xFFFF);
  const int result = SHFileOperationW(&operation);
  aborted_ = operation.fAnyOperationsAborted;
  // A nonzero result of SHFileOperationW is wrapped as a Win32 error, and it takes precedence over
  // the abort flag.
  if (result != 0) return HRESULT_FROM_WIN32(static_cast<DWORD>(result));
  // The shell can return 0 yet report that the user cancelled part of the work; that is turned
  // into ERROR_CANCELLED.
  if (aborted_) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
  return S_OK;
}

// The only two results that send VtCreateFileOperation to the local class; any other failure is
// passed back to the caller.
bool IsStub(HRESULT hr) {
  return hr == E_NOTIMPL || hr == REGDB_E_CLASSNOTREG;
}

}  // namespace

// The new object holds one reference for the caller; on allocation failure *operation is null and
// E_OUTOFMEMORY is returned.
HRESULT VtCreateShellFileOperationFallback(IFileOperation** operation) {
  if (!operation) return E_POINTER;
  *operation = new (std::nothrow) ShellFileOperation();
  return *operation ? S_OK : E_OUTOFMEMORY;
}

HRESULT VtCreateFileOperation(IFileOperation** operation) {
  if (!operation) return E_POINTER;
  *operation = nullptr;
  IFileOperation* system = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&system));
  if (SUCCEEDED(hr)) {
    // A stub answers E_NOTIMPL already here; setting the defaults changes nothing on a real one.
    hr = system->SetOperationFlags(FOF_ALLOWUNDO | FOF_NOCONFIRMMKDIR);
    if (SUCCEEDED(hr)) {
      *operation = system;
      return S_OK;
    }
    // A failed probe releases the system object before its error is judged, so it is not leaked
    // whether or not the fallback follows.
    system->Release();
  }
  if (!IsStub(hr)) return hr;
  return VtCreateShellFileOperationFallback(operation);
}
