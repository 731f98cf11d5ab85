// Hands the program's crashes to the log and crash reporting library (QueltVodidLogger.dll):
// the project key and environment of the chosen cloud, crash reporting on, the process-wide
// crash hooks, and the device facts as crash fields. Called once at start-up, after
// SystemInfo::Collect and before the first worker thread.
//
//   SystemInfo::Collect(SystemInfo::GetInstance());
//   InitLogAndCrash(cloudMode);  // 1 government cloud, anything else public
#pragma once

#include <windows.h>

// Project keys of the log collection service, one per cloud.
inline constexpr wchar_t kGovernmentLogProjectKey[] = L"Hq7TzMw2NcRb4LxK";
inline constexpr wchar_t kPublicLogProjectKey[] = L"Vd3PsJk8YeGu5QnA";

void InitLogAndCrash(DWORD cloudMode);
