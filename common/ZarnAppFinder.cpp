/*
 * Creates the named mutex already owned by this object and notes whether another holder made the
 * name first; Close or the destructor releases the handle.
 */
#include "common/ZarnAppFinder.h"

#include "common/ZarnNullDacl.h"
#include "core/VtString.h"

CZARNAppFinder::CZARNAppFinder(const wchar_t* identifier, DWORD sessionId) : sessionId_(sessionId) {
  NullDaclSecurity security;
  name_ = MakeName(identifier);
  mutex_.reset(CreateMutexW(security.Attributes(), TRUE, name_.c_str()));
  if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) alreadyExists_ = 1;
}

CZARNAppFinder::~CZARNAppFinder() {
  Close();
}

HANDLE CZARNAppFinder::GetHandle() const {
  return mutex_.get();
}

std::wstring CZARNAppFinder::GetName() const {
  return name_;
}

int CZARNAppFinder::IsAlreadyExists() const {
  return alreadyExists_;
}

void CZARNAppFinder::Close() {
  mutex_.reset();
}

std::wstring CZARNAppFinder::MakeName(const wchar_t* identifier) const {
  // A null identifier leaves its part empty, so session 3 gives Global\zr--3.
  return vt::Format(L"Global\\zr-%s-%lu", identifier ? identifier : L"", sessionId_);
}
