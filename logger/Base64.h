// MIME base64 (lines of 76 characters joined by CR LF) for crash dumps.
#pragma once

#include <cstdint>
#include <string>

namespace plovra::logger {

// Room the encoder demands for n input bytes (may exceed what it writes).
int32_t Base64EncodedLength(int32_t n);
// Encodes into out; outLen gives the room and receives the characters written.
bool Base64Encode(const unsigned char* bytes, int32_t n, char* out, int32_t* outLen);
// Reads a file of 1 byte to 8 MiB and encodes it.
bool readFileAsBase64(const std::string& path, std::string& text, std::string& errorMessage);

}  // namespace plovra::logger
