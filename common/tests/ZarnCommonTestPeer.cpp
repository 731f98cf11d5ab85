// The other process of the common library's cross-process tests. One command per run; the exit
// code is the answer the test reads.
//
//   ZarnCommonTestPeer finder <identifier> <session>        1 when the mutex already existed
//   ZarnCommonTestPeer shm-read <base> <size> <text>        0 when the event came and the text matches
//   ZarnCommonTestPeer shm-create <base> <size>             the result of Create
//   ZarnCommonTestPeer pipe-echo <identifier>               answers one message with "echo:" + message
//   ZarnCommonTestPeer log <directory> <prefix> <count> <tag>  writes count numbered lines
//   ZarnCommonTestPeer wait-event <name> <exit code>        ends with the code once the event is set
//   ZarnCommonTestPeer ipc-send <queue> <request size> <reply size> <request magic> <reply magic>
//                                                          10 reply changed, 11 unchanged, 12 not sent
//   ZarnCommonTestPeer agent-load <log directory>           binds the agent-client library
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ZarnAgentClient.h"
#include "common/ZarnAppFinder.h"
#include "common/ZarnFileLogger.h"
#include "common/ZarnIPCServerBase.h"
#include "common/ZarnNamedPipe.h"
#include "common/ZarnSharedMemory.h"
#include "common/ZarnTrace.h"
#include "core/UniqueHandle.h"
#include "core/VtIPC.h"

namespace {

constexpr int kUsage = 100;
constexpr DWORD kPeerWaitMs = 30000;

DWORD Number(const std::wstring& text) {
  return wcstoul(text.c_str(), nullptr, 10);
}

int Finder(const std::vector<std::wstring>& args) {
  CZARNAppFinder finder(args[0].c_str(), Number(args[1]));
  if (!finder.GetHandle()) return 2;
  return finder.IsAlreadyExists();
}

int SharedMemoryRead(const std::vector<std::wstring>& args) {
  SharedMemoryBlock block;
  if (block.Open(args[0].c_str(), Number(args[1])) != 0) return 2;
  if (WaitForSingleObject(block.EventHandle(), kPeerWaitMs) != WAIT_OBJECT_0) return 3;
  std::vector<wchar_t> text(Number(args[1]) / sizeof(wchar_t) + 1, L'\0');
  if (!block.Read(text.data(), Number(args[1]))) return 4;
  return args[2] == text.data() ? 0 : 1;
}

int SharedMemoryCreate(const std::vector<std::wstring>& args) {
  SharedMemoryBlock block;
  return static_cast<int>(block.Create(Number(args[1]), args[0].c_str()));
}

int PipeEcho(const std::vector<std::wstring>& args) {
  CZARNNamedPipeClient client(args[0].c_str());
  if (!client.Create()) return 2;
  char message[256] = {};
  DWORD read = 0;
  if (!client.Read(message, sizeof(message) - 1, &read)) return 3;
  const std::string answer = "echo:" + std::string(message, read);
  return client.Write(answer.data(), static_cast<DWORD>(answer.size())) ? 0 : 4;
}

int Log(const std::vector<std::wstring>& args) {
  FileLogger& logger = FileLogger::GetInstance();
  logger.directory = args[0];
  logger.prefix = args[1];
  StartLoggingToDirectory(logger);
  const DWORD count = Number(args[2]);
  for (DWORD i = 0; i < count; ++i) WriteLogLine(kLogInfo, kLogToFile, L"line %s-%lu", args[3].c_str(), i);
  return 0;
}

int WaitEvent(const std::vector<std::wstring>& args) {
  vt::unique_handle event(OpenEventW(SYNCHRONIZE, FALSE, args[0].c_str()));
  if (!event) return 2;
  WaitForSingleObject(event.get(), INFINITE);
  return static_cast<int>(Number(args[1]));
}

int IpcSend(const std::vector<std::wstring>& args) {
  std::vector<BYTE> request(Number(args[1]), 0x11);
  std::vector<BYTE> reply(Number(args[2]), 0x22);
  const DWORD requestMagic = Number(args[3]) ? kZarnIPCRecordMagic : 0x12345678;
  const DWORD replyMagic = Number(args[4]) ? kZarnIPCRecordMagic : 0x12345678;
  if (request.size() >= 4) std::memcpy(request.data(), &requestMagic, 4);
  if (reply.size() >= 4) std::memcpy(reply.data(), &replyMagic, 4);
  const std::vector<BYTE> sent = reply;
  if (!CVtIPC::SendIPCMessage(args[0].c_str(), request.data(), static_cast<unsigned long>(request.size()),
                              reply.data(), static_cast<unsigned long>(reply.size()), kPeerWaitMs)) {
    return 12;
  }
  return reply == sent ? 11 : 10;
}

int AgentLoad(const std::vector<std::wstring>& args) {
  FileLogger& logger = FileLogger::GetInstance();
  logger.directory = args[0];
  logger.prefix = L"PEER";
  StartLoggingToDirectory(logger);
  return GetAgentClientFunctionTable()->module ? 0 : 1;
}

struct Command {
  const wchar_t* name;
  size_t argumentCount;
  int (*run)(const std::vector<std::wstring>&);
};

constexpr Command kCommands[] = {
    {L"finder", 2, Finder},         {L"shm-read", 3, SharedMemoryRead}, {L"shm-create", 2, SharedMemoryCreate},
    {L"pipe-echo", 1, PipeEcho},    {L"log", 4, Log},                   {L"wait-event", 2, WaitEvent},
    {L"ipc-send", 5, IpcSend},      {L"agent-load", 1, AgentLoad},
};

}  // namespace

int main() {
  int argc = 0;
  vt::unique_hlocal argvBlock(CommandLineToArgvW(GetCommandLineW(), &argc));
  wchar_t** argv = static_cast<wchar_t**>(argvBlock.get());
  if (!argv || argc < 2) return kUsage;
  const std::vector<std::wstring> args(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (std::wstring(argv[1]) == command.name && args.size() == command.argumentCount) return command.run(args);
  }
  return kUsage;
}
