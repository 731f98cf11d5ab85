/*
 * Reads and writes typed values of the product key under HKLM, opening the key afresh for each
 * call and closing it on return. The key path comes from GetProductKeyPath, which a mutex guards
 * so a test can swap it while other threads read it. Reads open the key read-only and fail when it
 * is missing. Writes create the key when it is missing.
 */
#include "common/ZarnProductKey.h"

#include <mutex>

#include "core/UniqueHandle.h"

namespace {

std::mutex g_pathLock;
std::wstring g_pathOverride;

LSTATUS OpenForRead(vt::unique_hkey* key) {
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, GetProductKeyPath().c_str(), 0, KEY_READ, key->put());
}

LSTATUS OpenForWrite(vt::unique_hkey* key) {
  return RegCreateKeyExW(HKEY_LOCAL_MACHINE, GetProductKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                         KEY_READ | KEY_WRITE, nullptr, key->put(), nullptr);
}

}  // namespace

std::wstring GetProductKeyPath() {
  std::lock_guard lock(g_pathLock);
  // Returns a copy, so the path stays valid after the lock is released.
  return g_pathOverride.empty() ? std::wstring(kProductKeyPath) : g_pathOverride;
}

void SetProductKeyPathForTesting(const wchar_t* path) {
  std::lock_guard lock(g_pathLock);
  // A null or empty path brings back kProductKeyPath.
  g_pathOverride = path ? path : L"";
}

LSTATUS ReadProductDword(const wchar_t* name, DWORD* value) {
  vt::unique_hkey key;
  LSTATUS status = OpenForRead(&key);
  if (status != ERROR_SUCCESS) return status;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  status = RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (status != ERROR_SUCCESS) return status;
  // Only a four-byte REG_DWORD is accepted; a larger value already fails in the query with
  // ERROR_MORE_DATA. On any failure *value is left as it was.
  if (type != REG_DWORD || size != sizeof(data)) return ERROR_INVALID_DATATYPE;
  *value = data;
  return ERROR_SUCCESS;
}

LSTATUS WriteProductDword(const wchar_t* name, DWORD value) {
  vt::unique_hkey key;
  LSTATUS status = OpenForWrite(&key);
  if (status != ERROR_SUCCESS) return status;
  return RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

LSTATUS ReadProductString(const wchar_t* name, std::wstring* value) {
  vt::unique_hkey key;
  LSTATUS status = OpenForRead(&key);
  if (status != ERROR_SUCCESS) return status;
  DWORD type = 0;
  DWORD size = 0;
  status = RegQueryValueExW(key.get(), name, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ) return ERROR_INVALID_DATATYPE;
  // The first query gave the size in bytes. One extra wide character leaves room for a terminator
  // the data may lack: 6 bytes of "abc" without a NUL make 4 characters.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  // If the value grew since the first query, this returns ERROR_MORE_DATA and *value stays
  // unchanged.
  status = RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  if (status != ERROR_SUCCESS) return status;
  // The stored data may or may not carry its terminator: cut at the first NUL.
  text.resize(wcsnlen(text.c_str(), text.size()));
  *value = std::move(text);
  return ERROR_SUCCESS;
}

LSTATUS WriteProductString(const wchar_t* name, const std::wstring& value) {
  vt::unique_hkey key;
  LSTATUS status = OpenForWrite(&key);
  if (status != ERROR_SUCCESS) return status;
  // The size counts the terminator, so "abc" is stored as 8 bytes.
  return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}
