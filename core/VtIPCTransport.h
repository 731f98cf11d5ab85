// What travels between the two ends of an IPC queue, and how the objects of one call are
// named: the fixed 1052-byte record written to the queue's mailslot, the mailslot path, and
// the names of the per-call shared section and reply event (unique by a fresh GUID).
// Internal to VtCore.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The only thing written to a queue's mailslot: it names the section that holds the request
// and the reply area, and the event the receiver sets when the reply is written.
struct VtIPCRecord {
  static constexpr size_t kNameLength = 260;

  wchar_t sectionName[kNameLength];
  uint32_t sectionSize;  // request size + reply size
  wchar_t eventName[kNameLength];
  uint32_t requestSize;
  uint32_t replySize;
};
static_assert(sizeof(wchar_t) == 2);
static_assert(offsetof(VtIPCRecord, sectionSize) == 520);
static_assert(offsetof(VtIPCRecord, eventName) == 524);
static_assert(offsetof(VtIPCRecord, requestSize) == 1044);
static_assert(offsetof(VtIPCRecord, replySize) == 1048);
static_assert(sizeof(VtIPCRecord) == 1052);

// Thread message that carries a record from a queue's reader to its message thread.
constexpr UINT kVtIPCRecordMessage = 3952;

// "\\.\mailslot\vtipc\<queue name>", cut to MAX_PATH - 1 characters.
void VtIPCFormatMailslotPath(wchar_t (&path)[MAX_PATH], const wchar_t* queueName);

// Fills the section and event names of a new call to queueName, made in the sender's own
// session namespace. False when no GUID could be made or a name would not fit its field.
bool VtIPCNameCall(VtIPCRecord& record, const wchar_t* queueName);

// True when the record names objects as VtIPCNameCall does for a call to the queue behind
// mailslotPath: "Session\<id>\<queue name>..." and that name followed by "EVENT". The names
// must end inside their fields.
bool VtIPCNamesCallTo(const VtIPCRecord& record, const wchar_t* mailslotPath);

// Security attributes with a NULL DACL (everyone may open the object), not inheritable.
class VtNullDaclSecurity {
 public:
  VtNullDaclSecurity();
  VtNullDaclSecurity(const VtNullDaclSecurity&) = delete;
  VtNullDaclSecurity& operator=(const VtNullDaclSecurity&) = delete;

  explicit operator bool() const { return valid_; }
  SECURITY_ATTRIBUTES* get() { return &attributes_; }

 private:
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
  bool valid_ = false;
};
