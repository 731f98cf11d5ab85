// Message-mode named pipes "\\.\pipe\Global\zrp-<identifier>" with blocking whole-message reads
// and writes. The base owns the handle and the name; the server creates the pipe (anyone may
// connect), the client opens an existing one. Waiting for a client and the exchange itself are the
// caller's business.
//
//   CZARNNamedPipeServer server(token);  server.Create();  ConnectNamedPipe(server.GetHandle(), nullptr);
//   CZARNNamedPipeClient client(token);  client.Create();  client.Write(data, size);
#pragma once

#include <windows.h>

#include <string>

#include "core/UniqueHandle.h"

class CZARNNamedPipeBase {
 public:
  CZARNNamedPipeBase(const wchar_t* identifier, DWORD outBufferSize, DWORD inBufferSize);
  CZARNNamedPipeBase(const CZARNNamedPipeBase&) = delete;
  CZARNNamedPipeBase& operator=(const CZARNNamedPipeBase&) = delete;
  virtual ~CZARNNamedPipeBase();

  virtual BOOL Write(const void* buffer, DWORD length);
  // A message longer than `length` fails with ERROR_MORE_DATA; its rest stays in the pipe.
  virtual BOOL Read(void* buffer, DWORD length, DWORD* bytesRead);
  // True when the handle is usable.
  virtual bool Create() = 0;
  virtual void Close();
  virtual std::wstring MakeName(const wchar_t* identifier) const;

  HANDLE GetHandle() const { return pipe_.get(); }
  const std::wstring& GetName() const { return name_; }

 protected:
  void SetHandle(HANDLE pipe);
  DWORD OutBufferSize() const { return outBufferSize_; }
  DWORD InBufferSize() const { return inBufferSize_; }

 private:
  vt::unique_file pipe_;
  std::wstring name_;
  DWORD outBufferSize_ = 0;
  DWORD inBufferSize_ = 0;
};

// Creates an instance of the pipe (duplex, message mode, unlimited instances, null DACL).
class CZARNNamedPipeServer : public CZARNNamedPipeBase {
 public:
  using CZARNNamedPipeBase::CZARNNamedPipeBase;
  bool Create() override;
};

// Opens an existing pipe for reading and writing; fails when no server instance exists.
class CZARNNamedPipeClient : public CZARNNamedPipeBase {
 public:
  explicit CZARNNamedPipeClient(const wchar_t* identifier) : CZARNNamedPipeBase(identifier, 0, 0) {}
  bool Create() override;
};
