/*
 * Checks the fixed binary layout of the service IPC records by reading them back at raw byte
 * offsets. MakeIpcRequest and MakeIpcReply build a record for a request type. Each record has a
 * 144-byte header: four magic bytes, the id at 4, a 64-character sender token at 8, and two 32-bit
 * sizes at 136 and 140. The payload follows the header. The offsets assume a two-byte wchar_t: the
 * token ends at 8 + 64 * 2 = 136. IsServiceIpcRequest must accept exactly the id and size pairs of
 * the table. VtCopyToField and IpcFieldText must keep every text inside its field.
 */
#include "service/IpcRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Copies through memcpy so the offset need not be aligned for a uint32_t.
uint32_t U32At(const void* record, size_t offset) {
  uint32_t value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(value));
  return value;
}

// wcsnlen stops at the first NUL or after count characters, so a field that is full to its end
// without a NUL is still read only within the field.
std::wstring TextAt(const void* record, size_t offset, size_t count) {
  const wchar_t* field = reinterpret_cast<const wchar_t*>(static_cast<const uint8_t*>(record) + offset);
  return std::wstring(field, wcsnlen(field, count));
}

// Builds request and reply area of one id and reads their headers back byte by byte.
template <class Request>
void ExpectRecords(uint32_t id, uint32_t requestSize, uint32_t replySize) {
  SCOPED_TRACE(id);
  // The token given here is expected in the request header at offset 8; the reply is built without
  // one and its token reads as empty.
  const auto request = MakeIpcRequest<Request>(L"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  const auto reply = MakeIpcReply<Request>();
  ASSERT_EQ(sizeof(request), requestSize);
  ASSERT_EQ(sizeof(reply), replySize);

  const uint8_t magicBytes[] = {0x4E, 0x52, 0x41, 0x5A};
  EXPECT_EQ(std::memcmp(&request, magicBytes, 4), 0);
  EXPECT_EQ(U32At(&request, 4), id);
  EXPECT_EQ(TextAt(&request, 8, 64), L"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
  // Offset 136 holds the payload size, the record size minus the header. For
  // RegisterUIProcessRequest that is 152 - 144 = 8.
  EXPECT_EQ(U32At(&request, 136), requestSize - 144);
  EXPECT_EQ(U32At(&request, 140), replySize);

  EXPECT_EQ(std::memcmp(&reply, magicBytes, 4), 0);
  EXPECT_EQ(U32At(&reply, 4), id);
  EXPECT_EQ(TextAt(&reply, 8, 64), L"");
  EXPECT_EQ(U32At(&reply, 136), replySize - 144);
  // Where a request carries the size of its reply, a reply carries 0xFFFFFFFF.
  EXPECT_EQ(U32At(&reply, 140), 0xFFFFFFFFu);

  EXPECT_TRUE(IsServiceIpcRequest(id, requestSize, replySize));
}

}  // namespace

TEST(IpcRecords, EveryRequestHasItsIdAndSizes) {
  ExpectRecords<RegisterUIProcessRequest>(1, 152, 272);
  ExpectRecords<ControlTunnelServiceRequest>(2, 276, 148);
  ExpectRecords<CreateTunnelRunnerRequest>(3, 144, 272);
  ExpectRecords<DestroyTunnelRunnerRequest>(4, 272, 144);
  ExpectRecords<AuthCodeRequest>(5, 5540, 276);
  ExpectRecords<GetNetworkInfoRequest>(8, 144, 4244);
  ExpectRecords<CheckRealmIdRequest>(9, 3360, 280);
  ExpectRecords<GetRealmSettingsRequest>(10, 2320, 6552);
  ExpectRecords<SetServicePreferenceRequest>(11, 148, 148);
  // Nine entries, one for each call above; ids 6 and 7 are not in the table.
  EXPECT_EQ(std::size(kServiceIpcRequests), 9u);
}

// Each case differs from a table row by one size, by an id the table lacks, or by mixing one
// request's id with another's sizes. For example, id 5 with the sizes that belong to id 9.
TEST(IpcRecords, SizesOrIdsOffTheTableAreNotServiceRequests) {
  struct Case { uint32_t id, requestSize, replySize; };
  const Case cases[] = {
      {1, 153, 272}, {1, 152, 271}, {6, 144, 144}, {7, 144, 144},
      {0, 144, 144}, {12, 148, 148}, {10, 2320, 6551}, {5, 3360, 280},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(IsServiceIpcRequest(c.id, c.requestSize, c.replySize)) << c.id << " " << c.requestSize;
}

// The AuthCode offsets follow from the field sizes in two-byte characters. 144 + 64 * 2 = 272,
// then + 1024 * 2 = 2320, + 64 * 2 = 2448, + 260 * 2 = 2968, + 260 * 2 = 3488, + 1024 * 2 = 5536.
// The four-byte languageId then ends the record at 5540.
TEST(IpcRecords, PayloadFieldsSitAtTheirOffsets) {
  auto request = MakeIpcRequest<AuthCodeRequest>(L"");
  VtCopyToField(request.tunnelId, L"tunnel");
  VtCopyToField(request.serverAddress, L"https://127.0.0.1:8443");
  VtCopyToField(request.realmId, L"realm");
  VtCopyToField(request.clientId, L"client");
  VtCopyToField(request.clientSecret, L"secret");
  VtCopyToField(request.authorizationCode, L"code");
  request.languageId = 1042;
  EXPECT_EQ(TextAt(&request, 144, 64), L"tunnel");
  EXPECT_EQ(TextAt(&request, 272, 1024), L"https://127.0.0.1:8443");
  EXPECT_EQ(TextAt(&request, 2320, 64), L"realm");
  EXPECT_EQ(TextAt(&request, 2448, 260), L"client");
  EXPECT_EQ(TextAt(&request, 2968, 260), L"secret");
  EXPECT_EQ(TextAt(&request, 3488, 1024), L"code");
  EXPECT_EQ(U32At(&request, 5536), 1042u);

  auto reply = MakeIpcReply<GetRealmSettingsRequest>();
  reply.noticeTextEnabled = 1;
  VtCopyToField(reply.noticeLogoImageUrl, L"https://127.0.0.1/logo.png");
  // noticeTextEnabled is the 32-bit value at 144, and the value at 148 stays zero.
  EXPECT_EQ(U32At(&reply, 144), 1u);
  EXPECT_EQ(U32At(&reply, 148), 0u);
  EXPECT_EQ(TextAt(&reply, 2456, 2048), L"https://127.0.0.1/logo.png");
}

// The record is first filled with 0xCC, so any character the copy leaves alone reads as 0xCCCC.
TEST(IpcRecords, TextsAreCutToTheFieldWithNulAndZeroFill) {
  GetRealmSettingsReply reply;
  struct Case { wchar_t* field; size_t count; };
  const Case fields[] = {{reply.realmId, 64}, {reply.noticeText, 1024}, {reply.noticeLogoImageUrl, 2048}};
  for (const Case& f : fields) {
    SCOPED_TRACE(f.count);
    // The lengths are longer than the field, exactly the field, one less, and short. kept =
    // min(length, count - 1), so for realmId at length 64, 63 characters are kept and element 63
    // is NUL.
    for (size_t length : {f.count + 100, f.count, f.count - 1, size_t{3}}) {
      std::memset(&reply, 0xCC, sizeof(reply));
      const std::wstring text(length, L'x');
      VtCopyToField(f.field, f.count, text.c_str());
      const size_t kept = std::min(length, f.count - 1);
      EXPECT_EQ(std::wstring(f.field, kept), text.substr(0, kept));
      for (size_t i = kept; i < f.count; ++i) ASSERT_EQ(f.field[i], L'\0') << i;
      // Skipped for noticeLogoImageUrl, which ends the reply: 2456 + 2048 * 2 = 6552.
      if (f.field + f.count < reinterpret_cast<wchar_t*>(&reply + 1)) {
        EXPECT_EQ(f.field[f.count], wchar_t(0xCCCC));  // the next field is untouched
      }
    }
  }
}

// Both fields are filled to the end with no NUL, and IpcFieldText is expected to return all 64
// characters.
TEST(IpcRecords, FieldTextStopsAtTheFieldEndWithoutNul) {
  auto request = MakeIpcRequest<DestroyTunnelRunnerRequest>(L"");
  std::fill(std::begin(request.header.senderToken), std::end(request.header.senderToken), L't');
  std::fill(std::begin(request.tunnelId), std::end(request.tunnelId), L'i');
  EXPECT_EQ(IpcFieldText(request.header.senderToken), std::wstring(64, L't'));
  EXPECT_EQ(IpcFieldText(request.tunnelId), std::wstring(64, L'i'));
  VtCopyToField(request.tunnelId, L"{id}");
  EXPECT_EQ(IpcFieldText(request.tunnelId), L"{id}");
}
