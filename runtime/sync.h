// The lock and the signals that the run's threads share (the readers' window): the fastest that
// each system has. On Windows a slim reader/writer lock and a condition variable, which wait
// in the process itself when they can, where the C++ library's would go to the system at every
// wait; elsewhere the C++ library's own, which tools such as ThreadSanitizer know. The lock is
// a capability of clang's thread-safety analysis: what it guards is checked where it is used.
#pragma once

#include <cstdint>

#include "runtime/thread_annotations.h"

#if defined(_WIN32)
// An SRWLOCK and a CONDITION_VARIABLE, both a pointer that starts as null.
struct CAPABILITY("mutex") Lock {
  void* Native = nullptr;
};
struct Signal {
  void* Native = nullptr;
};
void Acquire(Lock& lock) ACQUIRE(lock);
void Release(Lock& lock) RELEASE(lock);
// Waits for Signal with Lock held, which is given up meanwhile; WaitFor gives up after
// Milliseconds and then answers false.
void Wait(Signal& signal, Lock& lock) REQUIRES(lock);
bool WaitFor(Signal& signal, Lock& lock, uint32_t milliseconds) REQUIRES(lock);
void Wake(Signal& signal);
void WakeAll(Signal& signal);
#else
#include <chrono>
#include <condition_variable>
#include <mutex>

struct CAPABILITY("mutex") Lock {
  std::mutex Native;
};
struct Signal {
  std::condition_variable Native;
};
// The C++ library's mutex is not annotated itself: these are where the analysis learns what
// is held.
//
// The lock is held for a few dozen instructions at a time, by up to nine threads: one that
// finds it taken tries again for a moment before it sleeps, since going to sleep and being
// woken costs more than any wait for it.
inline void Acquire(Lock& lock) ACQUIRE(lock) NO_THREAD_SAFETY_ANALYSIS {
  for (int i = 0; i < 200; ++i) {
    if (lock.Native.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  lock.Native.lock();
}
inline void Release(Lock& lock) RELEASE(lock) NO_THREAD_SAFETY_ANALYSIS { lock.Native.unlock(); }
inline void Wait(Signal& signal, Lock& lock) REQUIRES(lock) {
  std::unique_lock<std::mutex> held(lock.Native, std::adopt_lock);
  signal.Native.wait(held);
  held.release();
}
inline bool WaitFor(Signal& signal, Lock& lock, uint32_t milliseconds) REQUIRES(lock) {
  std::unique_lock<std::mutex> held(lock.Native, std::adopt_lock);
  const bool woken = signal.Native.wait_for(held, std::chrono::milliseconds(milliseconds)) ==
                     std::cv_status::no_timeout;
  held.release();
  return woken;
}
inline void Wake(Signal& signal) { signal.Native.notify_one(); }
inline void WakeAll(Signal& signal) { signal.Native.notify_all(); }
#endif

// Lock held for a scope, or given up and taken again within it.
class SCOPED_CAPABILITY Hold {
 public:
  explicit Hold(Lock& lock) ACQUIRE(lock) : Held(lock) { Acquire(Held); }
  ~Hold() RELEASE() {
    if (Holding) Release(Held);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  void GiveUp() RELEASE() {
    Release(Held);
    Holding = false;
  }
  void TakeAgain() ACQUIRE() {
    Acquire(Held);
    Holding = true;
  }

 private:
  Lock& Held;
  bool Holding = true;
};
