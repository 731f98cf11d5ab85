/*
 * Encodes bytes as base64 in lines of 19 four-character groups, each line ended by CR LF, and
 * reads a whole file into that form. readFileAsBase64 sizes its string with Base64EncodedLength,
 * lets Base64Encode fill it, then shrinks it to the count the encoder reports.
 */
#include "logger/Base64.h"

#include <cstdio>
#include <vector>

#include "logger/HttpTransport.h"
#include "logger/SdkFiles.h"

namespace plovra::logger {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int32_t kLineGroups = 19;  // 76 characters
constexpr long kMaxFileSize = 0x800000;
}  // namespace

int32_t Base64EncodedLength(int32_t n) {
  // For n=1, t=2 is rounded up to 4 and 2 is added, giving 6 where 4 are written. For n=57, t=76
  // and 2*(1+1) is added, giving 80 where 78 are written.
  int32_t t = (4 * n) / 3 + (n % 3);
  if ((t % 76) != 0 && ((t % 76) % 4) != 0) t += 4 - ((t % 76) % 4);
  return t + 2 * (t / 76 + 1);
}

bool Base64Encode(const unsigned char* bytes, int32_t n, char* out, int32_t* outLen) {
  if (!bytes || !out || !outLen || *outLen < Base64EncodedLength(n)) return false;
  int32_t written = 0;
  int32_t groups = 0;
  int32_t i = 0;
  // Full three-byte groups come first. CR LF follows every 19th group, so 57 bytes of input end
  // with a line break.
  for (; i + 3 <= n; i += 3) {
    const uint32_t triple = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out[written++] = kAlphabet[(triple >> 18) & 63];
    out[written++] = kAlphabet[(triple >> 12) & 63];
    out[written++] = kAlphabet[(triple >> 6) & 63];
    out[written++] = kAlphabet[triple & 63];
    if (++groups == kLineGroups) {
      out[written++] = '\r';
      out[written++] = '\n';
      groups = 0;
    }
  }
  const int32_t rest = n - i;
  // One leftover byte gives two characters and "==", and two give three characters and "=".
  if (rest > 0) {
    const uint32_t triple = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out[written++] = kAlphabet[(triple >> 18) & 63];
    out[written++] = kAlphabet[(triple >> 12) & 63];
    out[written++] = rest == 2 ? kAlphabet[(triple >> 6) & 63] : '=';
    out[written++] = '=';
  }
  *outLen = written;
  return true;
}

bool readFileAsBase64(const std::string& path, std::string& text, std::string& errorMessage) {
  FILE* file = nullptr;
  if (fopen_s(&file, path.c_str(), "rb") != 0) {
    errorMessage = FormatText("Open file(%s) is failed", path.c_str());
    return false;
  }
  if (!file) {
    errorMessage = FormatText("Open file(%s) is failed: %s", path.c_str(), LastErrorText().c_str());
    return false;
  }
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  // Empty files and files over kMaxFileSize are refused before anything is read.
  if (size < 1 || size > kMaxFileSize) {
    fclose(file);
    errorMessage = FormatText("Get file size(%d) is failed.", static_cast<int>(size));
    return false;
  }
  fseek(file, 0, SEEK_SET);
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  const size_t read = fread(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  if (read == 0) {
    errorMessage = FormatText("Read file(%s) is failed: %s", path.c_str(), LastErrorText().c_str());
    return false;
  }
  // Only the bytes fread returned are encoded, which may be fewer than the size ftell gave.
  const int32_t count = static_cast<int32_t>(read);
  int32_t length = Base64EncodedLength(count);
  std::string encoded(static_cast<size_t>(length), '\0');
  if (!Base64Encode(bytes.data(), count, encoded.data(), &length)) return false;
  encoded.resize(static_cast<size_t>(length));
  text = std::move(encoded);
  return true;
}

}  // namespace plovra::logger
