// The library's folder tree under the user's temporary folder ("<temp>Ravelog"), the small
// whole-file readers and writers the other parts use, the device id, UUID texts, the
// operating-system name and the library's own diagnostic log file.
//
//   <temp>Ravelog\deviceId.db                     device id, one line
//   <temp>Ravelog\log\queltcloud-windows-sdk.log  the library's own log (when switched on)
//   <temp>Ravelog\<projectKey>\dmpfile            crash dumps and their record files
//   <temp>Ravelog\<projectKey>\failedlogs         batches that could not be delivered
//   <temp>Ravelog\<projectKey>\settings.db        last settings reply
//   <temp>Ravelog\<projectKey>\appversion.db      last reported application version
//   <temp>Ravelog\<projectKey>\crashlogmessage.dat texts for the crash reporter program
//
// Folder getters create what is missing and return an empty path when they cannot.
#pragma once

#include <string>

namespace plovra::logger {

std::wstring SdkRoot();
std::wstring ProjectFolder(const std::string& projectKey);
std::wstring DumpFolder(const std::string& projectKey);
std::wstring FailedLogsFolder(const std::string& projectKey);

// Text-mode write ("\n" becomes CR LF); needs a path and a non-empty text.
bool WriteTextFile(const std::wstring& path, const std::string& text);
// The whole file as bytes; missing, empty or unreadable files give the empty text.
std::string ReadWholeFile(const std::wstring& path);
// The first line (at most 255 characters, its line end kept).
std::string ReadFirstLine(const std::wstring& path);
bool WriteSettingsFile(const std::string& projectKey, const std::string& text);
bool WriteAppVersionFile(const std::string& projectKey, const std::string& text);
// Writes "crashlogmessage.dat" as UTF-8 from an ANSI text; an empty text deletes the file.
void WriteCrashMessageFile(const std::string& projectKey, const std::string& ansiText);

// 36-character lower-case UUID text.
std::string MakeUuidText();
// The per-user device id, made once and kept in "deviceId.db".
std::string GetDeviceId();
// "Windows 10(10.0)" and the like.
std::string OsName();

std::string WideToNarrow(const std::wstring& text);
std::string FormatText(const char* format, ...);
// The local time as "[YYYY-MM-DD hh:mm:ss]", the stamp of the library's own log lines.
std::string LocalTimeStamp();

// The library's own log file, written only while the switch is on.
inline constexpr wchar_t kSdkRegistryKey[] = L"Software\\Quelt\\QueltVodidSDK";
// True exactly when "EnableLogging" under HKEY_CURRENT_USER\<subKey> is the DWORD 1.
bool ReadSdkLogSwitch(const wchar_t* subKey = kSdkRegistryKey);
void SetSdkLogEnabled(bool enabled);
bool IsSdkLogEnabled();
void WriteSdkLog(const std::string& text);

}  // namespace plovra::logger
