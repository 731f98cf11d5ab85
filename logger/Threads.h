// The sender's thread primitives: an unnamed Win32 mutex, a condition variable built from a
// semaphore and an event (waits release the mutex and sleep in one step), and a thread record.
// They form one chain of bases, Thread -> Condition -> Mutex, under the sender class.
#pragma once

#include <windows.h>

#include <memory>

#include "core/UniqueHandle.h"

namespace plovra::logger::threads {

class Mutex {
 public:
  Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  virtual ~Mutex();
  void Lock();
  void Unlock();

 protected:
  HANDLE MutexHandle() const { return mutex_->get(); }

 private:
  std::unique_ptr<vt::unique_handle> mutex_;
};

class Condition : public Mutex {
 public:
  Condition();
  ~Condition() override;
  // The caller holds the mutex for all three. Wait returns false only on a time-out;
  // ms below 1 waits without limit.
  bool Wait(int ms);
  void Signal();
  void Broadcast();

 private:
  struct State {
    LONG waiters = 0;
    LONG broadcasting = 0;
    CRITICAL_SECTION lock;
    vt::unique_handle semaphore;
    vt::unique_handle lastWaiterDone;
  };
  std::unique_ptr<State> state_;
};

class Thread : public Condition {
 public:
  ~Thread() override;

 protected:
  struct Record {
    DWORD id = 0;
    vt::unique_handle handle;
  };
  bool stop_ = false;
  bool running_ = false;
  std::unique_ptr<Record> thread_;
};

}  // namespace plovra::logger::threads
