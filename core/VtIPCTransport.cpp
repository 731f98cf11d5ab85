#include "core/VtIPCTransport.h"

#include <objbase.h>

#include "core/VtString.h"

namespace {
constexpr DWORD kUnknownSession = 0xFFFFFFFF;
constexpr int kGuidTextLength = 39;  // braces and NUL included

DWORD CurrentSessionId() {
  DWORD session = 0;
  return ProcessIdToSessionId(GetCurrentProcessId(), &session) ? session : kUnknownSession;
}
}  // namespace

void VtIPCFormatMailslotPath(wchar_t (&path)[MAX_PATH], const wchar_t* queueName) {
  VtFormat(path, MAX_PATH, L"%s\\%s", L"\\\\.\\mailslot\\vtipc", queueName);
}

bool VtIPCNameCall(VtIPCRecord& record, const wchar_t* queueName) {
  GUID guid;
  wchar_t guidText[kGuidTextLength];
  if (FAILED(CoCreateGuid(&guid)) || StringFromGUID2(guid, guidText, kGuidTextLength) == 0) {
    return false;
  }
  const DWORD session = CurrentSessionId();
  const DWORD thread = GetCurrentThreadId();
  const DWORD process = GetCurrentProcessId();
  // A name cut short would lose its GUID (or its "EVENT" and clash with the section's), so
  // both must fit whole: at most 259 characters, the rest of the field zero.
  wchar_t name[VtIPCRecord::kNameLength];
  if (VtFormat(name, VtIPCRecord::kNameLength, L"Session\\%lu\\%s%lu%lu%s", session, queueName,
               thread, process, guidText) < 0) {
    return false;
  }
  VtCopyToField(record.sectionName, name);
  if (VtFormat(name, VtIPCRecord::kNameLength, L"Session\\%lu\\%s%lu%lu%sEVENT", session,
               queueName, thread, process, guidText) < 0) {
    return false;
  }
  VtCopyToField(record.eventName, name);
  return true;
}

VtNullDaclSecurity::VtNullDaclSecurity() {
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
  valid_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE);
}
