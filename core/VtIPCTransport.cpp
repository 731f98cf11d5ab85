#include "core/VtIPCTransport.h"

#include <objbase.h>

#include <cwchar>
#include <string_view>

#include "core/VtString.h"

namespace {
constexpr wchar_t kMailslotPrefix[] = L"\\\\.\\mailslot\\vtipc\\";
constexpr wchar_t kSessionPrefix[] = L"Session\\";
constexpr wchar_t kEventSuffix[] = L"EVENT";
constexpr DWORD kUnknownSession = 0xFFFFFFFF;
constexpr int kGuidTextLength = 39;  // braces and NUL included

DWORD CurrentSessionId() {
  DWORD session = 0;
  return ProcessIdToSessionId(GetCurrentProcessId(), &session) ? session : kUnknownSession;
}
}  // namespace

void VtIPCFormatMailslotPath(wchar_t (&path)[MAX_PATH], const wchar_t* queueName) {
  VtFormat(path, MAX_PATH, L"%s%s", kMailslotPrefix, queueName);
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

bool VtIPCNamesCallTo(const VtIPCRecord& record, const wchar_t* mailslotPath) {
  const std::wstring_view section(record.sectionName, wcsnlen(record.sectionName, VtIPCRecord::kNameLength));
  const std::wstring_view event(record.eventName, wcsnlen(record.eventName, VtIPCRecord::kNameLength));
  if (section.size() == VtIPCRecord::kNameLength || event.size() == VtIPCRecord::kNameLength) return false;
  // Event and section of one call differ only by the event's suffix.
  if (event.size() != section.size() + wcslen(kEventSuffix) || !event.starts_with(section) ||
      !event.ends_with(kEventSuffix)) {
    return false;
  }
  // "Session\<digits>\", then the queue's name and more.
  std::wstring_view rest = section;
  if (!rest.starts_with(kSessionPrefix)) return false;
  rest.remove_prefix(wcslen(kSessionPrefix));
  const size_t digits = rest.find_first_not_of(L"0123456789");
  if (digits == 0 || digits == std::wstring_view::npos || rest[digits] != L'\\') return false;
  rest.remove_prefix(digits + 1);
  const std::wstring_view path(mailslotPath);
  if (!path.starts_with(kMailslotPrefix)) return false;
  const std::wstring_view queue = path.substr(wcslen(kMailslotPrefix));
  // Object names ignore case, as the mailslot's does: a sender may spell the queue otherwise.
  return !queue.empty() && rest.size() > queue.size() &&
         CompareStringOrdinal(rest.data(), static_cast<int>(queue.size()), queue.data(),
                              static_cast<int>(queue.size()), TRUE) == CSTR_EQUAL;
}
