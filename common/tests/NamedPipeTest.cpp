/*
 * Tests message pipes named \\.\pipe\Global\zrp-<id>. The cases are a server round trip with a
 * peer process, a client that fails before any server exists, reading a long message in pieces, a
 * second instance of the same name, and repeated Close. Both tests connect the server when the
 * client may already be attached.
 */
#include <gtest/gtest.h>

#include <thread>

#include "common/ZarnNamedPipe.h"
#include "common/tests/TestSupport.h"

namespace {

constexpr DWORD kBufferSize = 4096;

TEST(NamedPipe, MessageRoundTripWithAnotherProcess) {
  const std::wstring id = test::UniqueName(L"");
  CZARNNamedPipeServer server(id.c_str(), kBufferSize, kBufferSize);
  EXPECT_EQ(server.GetName(), L"\\\\.\\pipe\\Global\\zrp-" + id);
  ASSERT_TRUE(server.Create());

  test::ChildProcess client(test::PeerPath(), {L"pipe-echo", id});
  ASSERT_TRUE(client.Started());
  // A client that connected between Create and ConnectNamedPipe makes the call fail with
  // ERROR_PIPE_CONNECTED, which still means the pipe is connected.
  if (!ConnectNamedPipe(server.GetHandle(), nullptr)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  }
  ASSERT_TRUE(server.Write("hello", 5));
  char answer[64] = {};
  DWORD read = 0;
  ASSERT_TRUE(server.Read(answer, sizeof(answer), &read));
  // The peer sends each message back with an "echo:" prefix.
  EXPECT_EQ(std::string(answer, read), "echo:hello");
  EXPECT_EQ(client.WaitForExit(), 0u);
}

TEST(NamedPipe, LongMessageReadsAsMoreDataAndKeepsItsRest) {
  const std::wstring id = test::UniqueName(L"");
  CZARNNamedPipeClient early(id.c_str());
  EXPECT_FALSE(early.Create()) << "no server yet";

  CZARNNamedPipeServer server(id.c_str(), kBufferSize, kBufferSize);
  ASSERT_TRUE(server.Create());
  CZARNNamedPipeClient client(id.c_str());
  ASSERT_TRUE(client.Create());
  if (!ConnectNamedPipe(server.GetHandle(), nullptr)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  }

  ASSERT_TRUE(client.Write("0123456789", 10));
  char part[4] = {};
  DWORD read = 0;
  // A 4-byte buffer holds only "0123" of the 10-byte message, so Read returns false with
  // ERROR_MORE_DATA. The next Read gets the remaining 6 bytes.
  EXPECT_FALSE(server.Read(part, sizeof(part), &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(std::string(part, read), "0123");
  char rest[16] = {};
  ASSERT_TRUE(server.Read(rest, sizeof(rest), &read));
  EXPECT_EQ(std::string(rest, read), "456789");

  // A further instance of the same name may be created at any time.
  CZARNNamedPipeServer second(id.c_str(), kBufferSize, kBufferSize);
  EXPECT_TRUE(second.Create());

  client.Close();
  // Close may be called twice; afterwards the handle is INVALID_HANDLE_VALUE.
  client.Close();
  EXPECT_EQ(client.GetHandle(), INVALID_HANDLE_VALUE);
}

}  // namespace
