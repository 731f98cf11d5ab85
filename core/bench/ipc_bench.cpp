// VtCoreIpcBench: measures the round trip of CVtIPC::SendIPCMessage between two processes,
// with a small and a 4 KiB request and reply, against the round trip of the same exchange
// over a message-mode named pipe (the baseline). Prints the medians and the ratio.
//
//   VtCoreIpcBench [round trips per measurement, default 2000]
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/UniqueHandle.h"
#include "core/VtIPC.h"
#include "core/tests/IpcPeerProcess.h"

namespace {
constexpr DWORD kReplyTimeoutMs = 10000;
constexpr int kWarmUpRounds = 100;

using RoundTrip = std::function<bool(std::vector<uint8_t>& request, std::vector<uint8_t>& reply)>;

// Returns the median time in microseconds of one round trip of size bytes. The first round trip is
// checked against the reply FillEchoReply computes, and a failure there ends the program. The
// kWarmUpRounds unchecked rounds then run untimed before the measured ones.
double MedianMicroseconds(const RoundTrip& roundTrip, size_t size, int rounds) {
  std::vector<uint8_t> request(size);
  // The pattern i * 13 + 1, cut to 8 bits, varies across the buffer, so a reply derived from the
  // wrong bytes does not match.
  for (size_t i = 0; i < size; ++i) request[i] = static_cast<uint8_t>(i * 13 + 1);
  std::vector<uint8_t> reply(size);
  std::vector<uint8_t> expected(size);
  FillEchoReply(request.data(), size, expected.data(), size);
  if (!roundTrip(request, reply) || reply != expected) {
    std::fprintf(stderr, "ipc_bench: round trip of %zu bytes failed\n", size);
    std::exit(1);
  }
  for (int i = 0; i < kWarmUpRounds; ++i) roundTrip(request, reply);

  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> times(rounds);
  for (double& time : times) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    // The timed rounds ignore the result; only the first, checked round must succeed.
    roundTrip(request, reply);
    QueryPerformanceCounter(&end);
    // Ticks become microseconds: 250 ticks at a frequency of 10,000,000 per second give 25 us.
    time = 1e6 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
  }
  // nth_element puts the middle value at rounds / 2 without a full sort; for 2000 rounds that is
  // index 1000, the upper of the two middle values.
  std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
  return times[rounds / 2];
}

vt::unique_file ConnectPipe(const std::wstring& name) {
  const std::wstring path = L"\\\\.\\pipe\\" + name;
  vt::unique_file pipe(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  DWORD mode = PIPE_READMODE_MESSAGE;
  // Message read mode makes each ReadFile return one whole reply; if the mode cannot be set, the
  // pipe is closed and a null handle is returned.
  if (pipe && !SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) pipe.reset();
  return pipe;
}
}  // namespace

int main(int argc, char** argv) {
  // A missing argument gives 2000, and a non-number, zero or a negative value gives 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  // The names carry this process id, so runs at the same time use different queues, pipes and
  // events.
  const std::wstring base = L"VtCoreIpcBench-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring queue = base + L"-queue";
  const std::wstring pipeName = base + L"-pipe";

  IpcPeerProcess queuePeer(L"receive", queue, L"echo");
  IpcPeerProcess pipePeer(L"pipe", pipeName, L"-");
  if (!queuePeer.WaitReady() || !pipePeer.WaitReady()) {
    std::fprintf(stderr, "ipc_bench: VtCoreIpcPeer did not start\n");
    return 1;
  }
  vt::unique_file pipe = ConnectPipe(pipeName);
  if (!pipe) {
    std::fprintf(stderr, "ipc_bench: cannot connect to the pipe (error %lu)\n", GetLastError());
    return 1;
  }

  const RoundTrip viaQueue = [&](std::vector<uint8_t>& request, std::vector<uint8_t>& reply) {
    // Only a result of 1 counts as a delivered reply.
    return CVtIPC::SendIPCMessage(queue.c_str(), request.data(), static_cast<unsigned long>(request.size()),
                                  reply.data(), static_cast<unsigned long>(reply.size()),
                                  kReplyTimeoutMs) == 1;
  };
  // A pipe round trip succeeds only when the write and the read both work and the read fills the
  // whole reply buffer.
  const RoundTrip viaPipe = [&](std::vector<uint8_t>& request, std::vector<uint8_t>& reply) {
    DWORD written = 0, read = 0;
    return WriteFile(pipe.get(), request.data(), static_cast<DWORD>(request.size()), &written,
                     nullptr) &&
           ReadFile(pipe.get(), reply.data(), static_cast<DWORD>(reply.size()), &read, nullptr) &&
           read == reply.size();
  };

  std::printf("round trips between two processes, median of %d each\n", rounds);
  for (const size_t size : {size_t{32}, size_t{4096}}) {
    const double ipc = MedianMicroseconds(viaQueue, size, rounds);
    const double piped = MedianMicroseconds(viaPipe, size, rounds);
    std::printf("%5zu B request / %5zu B reply: IPC %8.1f us, pipe %8.1f us, ratio IPC/pipe %.2f\n",
                size, size, ipc, piped, ipc / piped);
  }
  return 0;
}
