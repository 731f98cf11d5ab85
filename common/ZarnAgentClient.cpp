/*
 * Loads the agent-client library from the program's own folder into one process-wide function
 * table, which is built on first use and never rebuilt. GetAgentClientFunctionTable fills a fresh
 * table through LoadAgentClientLibrary. Each failing step of that load goes to
 * ReportAgentLoadFailure, which logs, may show a box and exits with the last error code. g_table
 * is set only after loading returns, so it is either null or complete.
 */
#include "common/ZarnAgentClient.h"

#include <shlwapi.h>

#include <cstdlib>
#include <memory>

#include "common/ZarnSmallServices.h"
#include "core/VtString.h"
#include "common/ZarnTrace.h"

namespace {

AgentClientFunctionTable* g_table = nullptr;

// Releases the table's memory at exit; the library itself stays loaded.
struct TableReleaser {
  ~TableReleaser() { delete g_table; }
} g_tableReleaser;

// Any value of the variable, even an empty one, suppresses the box; if the window station's flags
// cannot be read, a box is assumed answerable.
bool SomeoneCanAnswerMessageBox() {
  if (GetEnvironmentVariableW(L"ORLITH_NO_MESSAGE_BOX", nullptr, 0) != 0) return false;
  USEROBJECTFLAGS flags = {};
  if (!GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof(flags), nullptr)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void FailWithLastError() {
  ReportAgentLoadFailure(GetLastError());
}

}  // namespace

AgentClientFunctionTable* GetAgentClientFunctionTable() {
  if (!g_table) {
    auto table = std::make_unique<AgentClientFunctionTable>();
    LoadAgentClientLibrary(table.get());
    g_table = table.release();
  }
  return g_table;
}

void LoadAgentClientLibrary(AgentClientFunctionTable* table) {
  const std::wstring directory = GetModuleDirectory();
  if (directory.empty()) FailWithLastError();
  const std::wstring path = vt::Format(L"%s\\%s", directory.c_str(), kAgentClientLibraryName);
  if (!PathFileExistsW(path.c_str())) FailWithLastError();
  table->module = LoadLibraryW(path.c_str());
  if (!table->module) FailWithLastError();
  if (!ResolveAgentClientExports(table)) FailWithLastError();
}

bool ResolveAgentClientExports(AgentClientFunctionTable* table) {
// Expands to one assignment and null check per export in list order, so the first missing name
// returns false and leaves the later fields unset.
#define ZARN_RESOLVE_EXPORT(name)                                                    \
  table->name = reinterpret_cast<decltype(table->name)>(                          \
      reinterpret_cast<void*>(GetProcAddress(table->module, #name)));              \
  if (!table->name) return false;
  ZR_AGENT_CLIENT_EXPORTS(ZARN_RESOLVE_EXPORT)
#undef ZARN_RESOLVE_EXPORT
  return true;
}

void ReportAgentLoadFailure(DWORD code) {
  const std::wstring message = vt::Format(L"Agent verification failed. Error code : %d", static_cast<int>(code));
  WriteLogLine(kLogError, kLogToFile, L"%s", message.c_str());
  if (SomeoneCanAnswerMessageBox()) MessageBoxW(nullptr, message.c_str(), L"Error", kAgentLoadFailureBoxStyle);
  ExitProcess(code);
}
