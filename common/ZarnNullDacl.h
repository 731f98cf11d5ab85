// Security attributes with a null DACL (everyone has access), not inheritable: the kernel objects
// that cross sessions (instance mutexes, status blocks, hello pipes) are created with them.
//
//   NullDaclSecurity security;
//   HANDLE mutex = CreateMutexW(security.Attributes(), TRUE, name);
#pragma once

#include <windows.h>

class NullDaclSecurity {
 public:
  NullDaclSecurity() {
    valid_ = InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE);
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  NullDaclSecurity(const NullDaclSecurity&) = delete;
  NullDaclSecurity& operator=(const NullDaclSecurity&) = delete;

  // Null when the descriptor could not be built (the object then gets the default security).
  SECURITY_ATTRIBUTES* Attributes() { return valid_ ? &attributes_ : nullptr; }

 private:
  SECURITY_DESCRIPTOR descriptor_ = {};
  SECURITY_ATTRIBUTES attributes_ = {};
  bool valid_ = false;
};
