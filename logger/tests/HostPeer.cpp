// Test peer: a program set up as the product's programs are (device facts collected, then the
// log and crash library set up by InitLogAndCrash), which then crashes with an access
// violation.
//   LogAndCrashHostPeer.exe <cloudMode>
#include <windows.h>

#include <cstdlib>

#include "common/ZarnLogAndCrash.h"
#include "common/ZarnSystemInfo.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  SystemInfo::Collect(SystemInfo::GetInstance());
  InitLogAndCrash(static_cast<DWORD>(atoi(argv[1])));
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
  return 3;
}
