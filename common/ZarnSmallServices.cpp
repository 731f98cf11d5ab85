/*
 * Wraps system calls for three small needs: a fresh GUID as text, the running program's folder and
 * file name, and a SHA-256 hex digest. For the hash it opens the system provider and asks it for
 * the sizes of the hash object and the digest. It then hashes the UTF-8 bytes into a buffer of
 * that object size and formats the result. Owner structs release both handles on every return
 * path.
 */
#include "common/ZarnSmallServices.h"

#include <bcrypt.h>
#include <objbase.h>

#include <vector>

#include "core/VtString.h"

namespace {

constexpr size_t kModulePathCapacity = 260;
constexpr size_t kMaxDigestLength = 64;

std::wstring ModulePath() {
  wchar_t path[kModulePathCapacity] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, kModulePathCapacity);
  // GetModuleFileNameW returns the full capacity when it has to cut the path, so a length of 260
  // or more means a partial path and gives empty.
  if (length == 0 || length >= kModulePathCapacity) return {};
  return std::wstring(path, length);
}

struct AlgorithmOwner {
  BCRYPT_ALG_HANDLE handle = nullptr;
  ~AlgorithmOwner() {
    if (handle) BCryptCloseAlgorithmProvider(handle, 0);
  }
};

struct HashOwner {
  BCRYPT_HASH_HANDLE handle = nullptr;
  ~HashOwner() {
    if (handle) BCryptDestroyHash(handle);
  }
};

DWORD ReadDwordProperty(BCRYPT_HANDLE object, const wchar_t* property, bool* ok) {
  DWORD value = 0;
  ULONG size = 0;
  *ok = BCRYPT_SUCCESS(
      BCryptGetProperty(object, property, reinterpret_cast<UCHAR*>(&value), sizeof(value), &size, 0));
  return value;
}

}  // namespace

bool NewGuidString(std::wstring& out) {
  GUID guid = {};
  if (FAILED(CoCreateGuid(&guid))) return false;
  wchar_t text[40] = {};
  // StringFromGUID2 counts the terminator: 38 characters of braced GUID plus one make 39, and any
  // other count is a failure.
  if (StringFromGUID2(guid, text, 40) != 39) return false;
  out = text;
  return true;
}

std::wstring GetModuleDirectory() {
  const std::wstring path = ModulePath();
  const size_t slash = path.find_last_of(L'\\');
  // For C:\Apps\zarn.exe this gives C:\Apps. A path without a backslash gives empty here, but
  // GetModuleFileNamePart returns it whole.
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring GetModuleFileNamePart() {
  const std::wstring path = ModulePath();
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

long ComputeSha256Hex(const wchar_t* text, std::wstring& out) {
  const std::string data = vt::ToUtf8(text);

  AlgorithmOwner algorithm;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return E_FAIL;
  }
  bool ok = false;
  const DWORD objectLength = ReadDwordProperty(algorithm.handle, BCRYPT_OBJECT_LENGTH, &ok);
  if (!ok) return E_FAIL;
  const DWORD digestLength = ReadDwordProperty(algorithm.handle, BCRYPT_HASH_LENGTH, &ok);
  if (!ok) return E_FAIL;
  // SHA-256 reports 32 bytes, which become 64 hex digits and pass this check; a size of zero or
  // anything above 32 is rejected.
  if (digestLength == 0 || digestLength * 2 > kMaxDigestLength) return E_OUTOFMEMORY;

  std::vector<UCHAR> hashObject(objectLength);
  // It is declared after the algorithm owner and the object buffer, so the hash is destroyed first
  // while both still exist.
  HashOwner hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm.handle, &hash.handle, hashObject.data(), objectLength, nullptr, 0, 0))) {
    return E_FAIL;
  }
  if (!BCRYPT_SUCCESS(BCryptHashData(hash.handle, reinterpret_cast<UCHAR*>(const_cast<char*>(data.data())),
                                     static_cast<ULONG>(data.size()), 0))) {
    return E_FAIL;
  }
  std::vector<UCHAR> digest(digestLength);
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.handle, digest.data(), digestLength, 0))) return E_FAIL;

  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring hex;
  hex.reserve(digestLength * 2);
  for (UCHAR byte : digest) {
    // The high nibble comes first, so the byte 0xA5 becomes "a5".
    hex.push_back(kHex[byte >> 4]);
    hex.push_back(kHex[byte & 0xF]);
  }
  out = std::move(hex);
  return 0;
}
