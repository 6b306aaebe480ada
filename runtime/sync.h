// The lock and the signals that the run's threads share (the readers' window): the fastest that
// each system has. On Windows a slim reader/writer lock and a condition variable, which wait
// in the process itself when they can, where the C++ library's would go to the system at every
// wait; elsewhere the C++ library's own, which tools such as ThreadSanitizer know.
#pragma once

#include <cstdint>

#if defined(_WIN32)
// An SRWLOCK and a CONDITION_VARIABLE, both a pointer that starts as null.
struct Lock {
  void* Native = nullptr;
};
struct Signal {
  void* Native = nullptr;
};
void Acquire(Lock& lock);
void Release(Lock& lock);
// Waits for Signal with Lock held, which is given up meanwhile; WaitFor gives up after
// Milliseconds and then answers false.
void Wait(Signal& signal, Lock& lock);
bool WaitFor(Signal& signal, Lock& lock, uint32_t milliseconds);
void Wake(Signal& signal);
void WakeAll(Signal& signal);
#else
#include <chrono>
#include <condition_variable>
#include <mutex>

struct Lock {
  std::mutex Native;
};
struct Signal {
  std::condition_variable Native;
};
inline void Acquire(Lock& lock) { lock.Native.lock(); }
inline void Release(Lock& lock) { lock.Native.unlock(); }
inline void Wait(Signal& signal, Lock& lock) {
  std::unique_lock<std::mutex> held(lock.Native, std::adopt_lock);
  signal.Native.wait(held);
  held.release();
}
inline bool WaitFor(Signal& signal, Lock& lock, uint32_t milliseconds) {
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
struct Hold {
  explicit Hold(Lock& lock) : Held(lock) { Acquire(Held); }
  ~Hold() {
    if (Holding) Release(Held);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
  void GiveUp() {
    Release(Held);
    Holding = false;
  }
  void TakeAgain() {
    Acquire(Held);
    Holding = true;
  }
  Lock& Held;
  bool Holding = true;
};

// Waits for Signal until Ready() holds, with Hold's lock.
template <typename Ready>
void WaitUntil(Signal& signal, Hold& hold, Ready ready) {
  while (!ready()) Wait(signal, hold.Held);
}
