/*
 * Builds a condition variable on a Win32 mutex. Each waiter counts itself under a critical
 * section, then releases the mutex and blocks on a semaphore in one SignalObjectAndWait call.
 * Signal hands out one semaphore permit. Broadcast hands out one permit per waiter and blocks
 * until the last woken waiter sets an event.
 */
#include "logger/Threads.h"

namespace plovra::logger::threads {

// The mutex is unnamed and is not owned by the creating thread.
Mutex::Mutex() : mutex_(std::make_unique<vt::unique_handle>(CreateMutexW(nullptr, FALSE, nullptr))) {}

// The owner closes the handle once; a failed close is not retried, it could never succeed later.
Mutex::~Mutex() = default;

void Mutex::Lock() { WaitForSingleObject(MutexHandle(), INFINITE); }
void Mutex::Unlock() { ReleaseMutex(MutexHandle()); }

Condition::Condition() : state_(std::make_unique<State>()) {
  InitializeCriticalSection(&state_->lock);
  // The semaphore starts at zero, so permits exist only after Signal or Broadcast.
  state_->semaphore.reset(CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr));
  // Auto-reset and unset, so each broadcast waits for its own last waiter.
  state_->lastWaiterDone.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

Condition::~Condition() { DeleteCriticalSection(&state_->lock); }

bool Condition::Wait(int ms) {
  EnterCriticalSection(&state_->lock);
  ++state_->waiters;
  LeaveCriticalSection(&state_->lock);

  // Releasing the mutex and waiting in one step means no signal can slip in between. An ms of 0 or
  // less waits without limit.
  const DWORD result =
      SignalObjectAndWait(MutexHandle(), state_->semaphore.get(), ms < 1 ? INFINITE : static_cast<DWORD>(ms), FALSE);

  EnterCriticalSection(&state_->lock);
  --state_->waiters;
  const bool lastOfBroadcast = state_->broadcasting && state_->waiters == 0;
  LeaveCriticalSection(&state_->lock);

  // Either way the mutex is held again on return.
  if (lastOfBroadcast) {
    // Wakes the blocked broadcaster and waits for the mutex in one step; the broadcaster's caller
    // still holds the mutex, so the woken waiters resume only after it unlocks.
    SignalObjectAndWait(state_->lastWaiterDone.get(), MutexHandle(), INFINITE, FALSE);
  } else {
    WaitForSingleObject(MutexHandle(), INFINITE);
  }
  // Only WAIT_TIMEOUT gives false; any other wait result counts as woken.
  return result != WAIT_TIMEOUT;
}

void Condition::Signal() {
  EnterCriticalSection(&state_->lock);
  const bool waiting = state_->waiters > 0;
  LeaveCriticalSection(&state_->lock);
  // With no waiter, no permit is released, so a signal sent while nobody waits is lost.
  if (waiting) ReleaseSemaphore(state_->semaphore.get(), 1, nullptr);
}

void Condition::Broadcast() {
  EnterCriticalSection(&state_->lock);
  if (state_->waiters == 0) {
    LeaveCriticalSection(&state_->lock);
    return;
  }
  state_->broadcasting = 1;
  ReleaseSemaphore(state_->semaphore.get(), state_->waiters, nullptr);
  LeaveCriticalSection(&state_->lock);
  // Blocks until the last woken waiter sets the event, then clears the flag outside the critical
  // section.
  WaitForSingleObject(state_->lastWaiterDone.get(), INFINITE);
  state_->broadcasting = 0;
}

Thread::~Thread() = default;

}  // namespace plovra::logger::threads
