/*
 * Tests the identity helpers: SHA-256 hex over UTF-8 text, braced GUID strings, the program's own
 * folder and file name, and device ids. A device id is made from a disk serial and product id or,
 * when there is no serial, from a random GUID. InitDeviceIdentity stores device, install and
 * launch ids in the product key, and the readers and SystemInfo::Collect return what it stored, so
 * it must run first. Tests that touch the key hold a test::TestProductKey for their whole
 * duration.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/ZarnIdentity.h"
#include "common/ZarnProductKey.h"
#include "common/ZarnSmallServices.h"
#include "common/ZarnSystemInfo.h"
#include "common/tests/TestSupport.h"
#include "core/VtString.h"
#include "outside/agent_client/QueltAgentClientTesting.h"

namespace {

// A device id is 64 lowercase hex digits, the text form of a SHA-256 digest.
bool IsDigest(const std::wstring& text) {
  return std::regex_match(vt::ToUtf8(text), std::regex("[0-9a-f]{64}"));
}

// Matches the 38-character braced uppercase form: 32 hex digits, 4 dashes and 2 braces.
bool IsGuidText(const std::wstring& text) {
  return std::regex_match(vt::ToUtf8(text),
                          std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})"));
}

TEST(Sha256Hex, KnownVectorsOverUtf8) {
  const std::pair<const wchar_t*, const wchar_t*> vectors[] = {
      {L"", L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {L"abc", L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {L"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       L"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // UTF-8 bytes, not UTF-16 (whose digest would be 35cb3273...).
      {L"Gr\u00fc\u00dfe", L"f83e039796c6453a10f5519e39fd113901572316a1a8ea07cb525d2801dfd074"},
  };
  // ComputeSha256Hex returns 0 on success and writes the digest as lowercase hex into out.
  for (const auto& [text, digest] : vectors) {
    std::wstring out;
    ASSERT_EQ(ComputeSha256Hex(text, out), 0) << text;
    EXPECT_EQ(out, digest) << text;
  }
}

TEST(NewGuidString, IsThirtyEightCharactersBracedAndNew) {
  std::wstring first;
  std::wstring second;
  ASSERT_TRUE(NewGuidString(first));
  ASSERT_TRUE(NewGuidString(second));
  EXPECT_EQ(first.size(), 38u);
  EXPECT_TRUE(IsGuidText(first)) << first;
  // Two calls must give different GUIDs.
  EXPECT_NE(first, second);
}

TEST(ModuleDirectory, IsTheFolderOfTheRunningProgram) {
  const std::wstring directory = GetModuleDirectory();
  EXPECT_TRUE(test::Exists(directory + L"\\ZarnCommonTests.exe")) << directory;
  EXPECT_EQ(GetModuleFileNamePart(), L"ZarnCommonTests.exe");
}

TEST(DeviceId, IsSha256OfSerialAndProductId) {
  // The same serial and product id must always yield this one digest.
  EXPECT_EQ(MakeDeviceId(L"SER 123", L"PROD X"), L"f71d80f257f4460835ecceb1f39c9d415b4c8137d71ca3d4405454779a3d2a31");
}

TEST(DeviceId, WithoutSerialComesFromARandomGuid) {
  // An empty serial takes the random-GUID path, so two calls with the same product id differ.
  const std::wstring first = MakeDeviceId(L"", L"PROD X");
  const std::wstring second = MakeDeviceId(L"", L"PROD X");
  EXPECT_TRUE(IsDigest(first)) << first;
  EXPECT_NE(first, second);
}

TEST(DeviceId, DiskWithoutSerialFallsBackToAGuid) {
  // Wine's storage query names no serial; a real disk may.
  std::wstring serial = L"stale";
  std::wstring productId;
  if (GetSystemDiskSerial(serial, productId)) {
    EXPECT_FALSE(serial.empty());
    // A serial that the system reports with trailing spaces must come back trimmed.
    EXPECT_NE(serial.back(), L' ');
    EXPECT_EQ(MakeDeviceId(serial, productId), MakeDeviceId(serial, productId));
    return;
  }
  EXPECT_TRUE(serial.empty());
  // The id comes from a random GUID, not from the empty serial.
  std::wstring fromEmptySerial;
  // Hashes the text that an empty serial would produce. The real id must differ from it, which
  // shows the GUID path was taken.
  ASSERT_EQ(ComputeSha256Hex((L"zarn--" + productId).c_str(), fromEmptySerial), 0);
  const std::wstring deviceId = MakeDeviceId(serial, productId);
  EXPECT_TRUE(IsDigest(deviceId)) << deviceId;
  EXPECT_NE(deviceId, fromEmptySerial);
}

TEST(DeviceIdentity, IsWrittenOnceAndLaunchIdChangesEveryStart) {
  test::TestProductKey key;
  // A fresh key holds no ids, so this first call creates all three.
  InitDeviceIdentity();
  const std::wstring deviceId = ReadDeviceId();
  const std::wstring installId = ReadInstallId();
  const std::wstring launchId = ReadLaunchId();
  EXPECT_TRUE(IsDigest(deviceId)) << deviceId;
  EXPECT_TRUE(IsGuidText(installId)) << installId;
  EXPECT_TRUE(IsGuidText(launchId)) << launchId;

  // A second start keeps the device and install ids and draws a new launch id.
  InitDeviceIdentity();
  EXPECT_EQ(ReadDeviceId(), deviceId);
  EXPECT_EQ(ReadInstallId(), installId);
  EXPECT_NE(ReadLaunchId(), launchId);
}

TEST(DeviceIdentity, AnExistingDeviceIdIsNeverRecomputed) {
  test::TestProductKey key;
  // dvid holds the stored device id; a value already present is kept verbatim even though it is
  // not a digest.
  ASSERT_EQ(WriteProductString(L"dvid", L"kept-as-it-is"), ERROR_SUCCESS);
  InitDeviceIdentity();
  EXPECT_EQ(ReadDeviceId(), L"kept-as-it-is");
  EXPECT_TRUE(IsGuidText(ReadInstallId()));
}

// Identity events leave as log records: info and error reach the audit logger, warnings no one.
TEST(DeviceIdentity, EventsAreSentAsLogRecords) {
  test::TestProductKey key;
  test::ScratchFolder folder;
  const std::wstring logFile = folder.Child(L"agent-client.jsonl");
  // Points ZR_LOG_FILE_VARIABLE at a scratch file whose lines are read back below. The variable is
  // cleared afterwards so that later tests send nothing there.
  SetEnvironmentVariableW(ZR_LOG_FILE_VARIABLE, logFile.c_str());
  // With no stored device id, LogStoredDeviceIdentity returns false and reports that the id is not
  // set.
  EXPECT_FALSE(LogStoredDeviceIdentity());
  // An empty serial makes MakeDeviceId generate an id and report it.
  MakeDeviceId(L"", L"product");
  SetEnvironmentVariableW(ZR_LOG_FILE_VARIABLE, nullptr);

  std::string sent;
  for (const std::string& line : test::ReadLines(logFile)) sent += line + "\n";
  EXPECT_THAT(sent, testing::HasSubstr("DeviceId is not set."));
  EXPECT_THAT(sent, testing::HasSubstr("A deviceid is generated: "));
  // Warnings reach no logger, so the disk serial warning never appears.
  EXPECT_THAT(sent, testing::Not(testing::HasSubstr("Failed to get harddisk serial")));
}

TEST(DeviceIdentity, ReaderSeesWhatTheServiceMade) {
  test::TestProductKey key;
  // The readers return empty strings while nothing is stored.
  EXPECT_EQ(ReadDeviceId(), L"");
  EXPECT_EQ(ReadLaunchId(), L"");
  EXPECT_FALSE(LogStoredDeviceIdentity());
  InitDeviceIdentity();
  EXPECT_TRUE(LogStoredDeviceIdentity());
}

TEST(SystemInfo, TimeZoneTextUsesWholeHoursOfTheBias) {
  const std::tuple<LONG, const wchar_t*> cases[] = {
      {-540, L"Korea Standard Time (GMT+9:00)"}, {480, L"Korea Standard Time (GMT-8:00)"},
      {-330, L"Korea Standard Time (GMT+5:00)"}, {0, L"Korea Standard Time (GMT+0:00)"},
      {210, L"Korea Standard Time (GMT-3:00)"},
  };
  // The bias counts minutes from local time to UTC, so its sign is flipped, and only whole hours
  // are shown. For example, -540 gives +9, -330 (5.5 hours) gives +5, and 210 (3.5 hours) gives
  // -3.
  for (const auto& [bias, text] : cases) EXPECT_EQ(FormatTimeZoneText(L"Korea Standard Time", bias), text) << bias;
}

TEST(SystemInfo, CollectFillsTheProcessFacts) {
  test::TestProductKey key;
  // Collect copies the stored ids, so they must exist before it runs.
  InitDeviceIdentity();
  SystemInfo& info = SystemInfo::GetInstance();
  // GetInstance returns an object whose fields stay empty until Collect fills them.
  EXPECT_EQ(info.architecture, L"") << "empty until collected";
  SystemInfo::Collect(info);
  EXPECT_EQ(info.architecture, L"x64");
  EXPECT_EQ(info.processId, std::to_wstring(GetCurrentProcessId()));
  EXPECT_EQ(info.programName, L"ZarnCommonTests.exe");
  EXPECT_EQ(info.programVersion, L"1.2.3.4");
  EXPECT_EQ(info.deviceId, ReadDeviceId());
  EXPECT_EQ(info.setupId, ReadInstallId());
  EXPECT_EQ(info.launchId, ReadLaunchId());
  EXPECT_TRUE(std::regex_match(vt::ToUtf8(info.osVersion), std::regex(R"(\d+\.\d+\.\d+)"))) << info.osVersion;
  EXPECT_TRUE(std::regex_match(vt::ToUtf8(info.timeZone), std::regex(R"(.* \(GMT[-+][0-9]+:00\))"))) << info.timeZone;
  // The country code may be empty but never has more than 9 characters.
  EXPECT_LE(info.countryCode.size(), 9u);
}

}  // namespace
