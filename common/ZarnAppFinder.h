// Single-instance detection through a named mutex in the global namespace: the first instance
// creates and owns "Global\zr-<identifier>-<session id>", later ones see it already exists.
// The object keeps the mutex for the life of the instance.
//
//   CUIAppFinder finder(sessionId);
//   if (finder.IsAlreadyExists()) return 0;   // another instance runs in this session
#pragma once

#include <windows.h>

#include <string>

#include "core/UniqueHandle.h"

class CZARNAppFinder {
 public:
  CZARNAppFinder(const wchar_t* identifier, DWORD sessionId);
  CZARNAppFinder(const CZARNAppFinder&) = delete;
  CZARNAppFinder& operator=(const CZARNAppFinder&) = delete;
  virtual ~CZARNAppFinder();

  virtual HANDLE GetHandle() const;
  virtual std::wstring GetName() const;
  // 1 when the mutex existed before this object created it.
  virtual int IsAlreadyExists() const;
  virtual void Close();
  virtual std::wstring MakeName(const wchar_t* identifier) const;

 private:
  int alreadyExists_ = 0;
  vt::unique_handle mutex_;
  DWORD sessionId_ = 0;
  std::wstring name_;
};

// The agent service (session 0).
class CServiceAppFinder : public CZARNAppFinder {
 public:
  CServiceAppFinder() : CZARNAppFinder(L"617B68FE-1D30-4035-BD3F-6885BEB66623", 0) {}
};

// The user application, one per session.
class CUIAppFinder : public CZARNAppFinder {
 public:
  explicit CUIAppFinder(DWORD sessionId) : CZARNAppFinder(L"4DE2F746-A85C-4B18-9BD7-A63074153B05", sessionId) {}
};

// The tunnel service.
class CTunServiceAppFinder : public CZARNAppFinder {
 public:
  explicit CTunServiceAppFinder(DWORD sessionId)
      : CZARNAppFinder(L"826C3D44-A7C9-4A97-97C6-0B96D657033E", sessionId) {}
};
