/*
 * Wraps one named pipe handle. The base builds the name at construction, does blocking,
 * non-overlapped reads and writes on the handle a subclass's Create stored, and closes it on Close
 * or destruction. The server makes a new pipe instance on each Create, while the client opens an
 * existing one.
 */
#include "common/ZarnNamedPipe.h"

#include "common/ZarnNullDacl.h"
#include "core/VtString.h"

CZARNNamedPipeBase::CZARNNamedPipeBase(const wchar_t* identifier, DWORD outBufferSize, DWORD inBufferSize)
    : outBufferSize_(outBufferSize), inBufferSize_(inBufferSize) {
  // MakeName is virtual, but only the base version runs from this constructor, so the name always
  // has the zrp- form. A null identifier gives a name ending in "zrp-".
  name_ = MakeName(identifier);
}

CZARNNamedPipeBase::~CZARNNamedPipeBase() {
  Close();
}

BOOL CZARNNamedPipeBase::Write(const void* buffer, DWORD length) {
  DWORD written = 0;
  // The byte count is dropped; the result reports only WriteFile's success.
  return WriteFile(pipe_.get(), buffer, length, &written, nullptr);
}

BOOL CZARNNamedPipeBase::Read(void* buffer, DWORD length, DWORD* bytesRead) {
  DWORD read = 0;
  const BOOL ok = ReadFile(pipe_.get(), buffer, length, &read, nullptr);
  // The count is stored even on failure, such as the part copied when ReadFile fails with
  // ERROR_MORE_DATA.
  if (bytesRead) *bytesRead = read;
  return ok;
}

void CZARNNamedPipeBase::Close() {
  pipe_.reset();
}

std::wstring CZARNNamedPipeBase::MakeName(const wchar_t* identifier) const {
  return vt::Format(L"\\\\.\\pipe\\Global\\zrp-%s", identifier ? identifier : L"");
}

void CZARNNamedPipeBase::SetHandle(HANDLE pipe) {
  pipe_.reset(pipe);
}

bool CZARNNamedPipeServer::Create() {
  NullDaclSecurity security;
  // The security object only has to live through this call, which applies its descriptor to the
  // new instance.
  SetHandle(CreateNamedPipeW(GetName().c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                             PIPE_UNLIMITED_INSTANCES, OutBufferSize(), InBufferSize(), 0, security.Attributes()));
  return GetHandle() != INVALID_HANDLE_VALUE;
}

bool CZARNNamedPipeClient::Create() {
  // Share mode 0 and OPEN_EXISTING mean this fails when no instance exists or all instances are
  // busy (ERROR_PIPE_BUSY). Waiting for a free instance is up to the caller.
  SetHandle(CreateFileW(GetName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  return GetHandle() != INVALID_HANDLE_VALUE;
}
