// Binding of the outside agent-client library (libqueltvpn-agent-client.dll, beside the program):
// loaded once per process, its 36 exports resolved into one process-wide table. A missing
// library or export ends the process with "Agent verification failed. Error code : %d", so no
// caller ever sees a partly filled table.
//
//   AgentClientFunctionTable* table = GetAgentClientFunctionTable();   // program entry
//   ZrError* error = table->zrAuditLoggerInitialize(json.c_str());
//   if (error) table->zrDestroyError(error);
#pragma once

#include <windows.h>

#include "outside/agent_client/QueltAgentClient.h"

inline constexpr wchar_t kAgentClientLibraryName[] = L"libqueltvpn-agent-client.dll";
// The failure box: an error icon, kept above every other window (0x40010).
inline constexpr UINT kAgentLoadFailureBoxStyle = MB_ICONERROR | MB_TOPMOST;

struct AgentClientFunctionTable {
  HMODULE module;
#define ZARN_AGENT_CLIENT_FIELD(name) decltype(&::name) name;
  ZR_AGENT_CLIENT_EXPORTS(ZARN_AGENT_CLIENT_FIELD)
#undef ZARN_AGENT_CLIENT_FIELD
};

// The process's table, loaded on first use (the programs call it first on their main thread).
AgentClientFunctionTable* GetAgentClientFunctionTable();

// Fills a zeroed table; returns only on success.
void LoadAgentClientLibrary(AgentClientFunctionTable* table);

// Resolves the exports in table order; false at the first one missing.
bool ResolveAgentClientExports(AgentClientFunctionTable* table);

// Logs and shows the failure, then ends the process with `code`. The message box is skipped when
// no one can answer it (a non-interactive window station, as for a service) or when the
// environment variable ORLITH_NO_MESSAGE_BOX is set (unattended test runs).
[[noreturn]] void ReportAgentLoadFailure(DWORD code);
