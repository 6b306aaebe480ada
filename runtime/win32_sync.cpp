// The lock and signals of runtime/sync.h on Windows: a slim reader/writer lock and a condition
// variable, kept in the pointer-sized places that sync.h gives them.
#include <windows.h>

#include "runtime/sync.h"

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {

SRWLOCK* Native(Lock& lock) { return reinterpret_cast<SRWLOCK*>(&lock.Native); }
CONDITION_VARIABLE* Native(Signal& signal) {
  return reinterpret_cast<CONDITION_VARIABLE*>(&signal.Native);
}

}  // namespace

void Acquire(Lock& lock) { AcquireSRWLockExclusive(Native(lock)); }
void Release(Lock& lock) { ReleaseSRWLockExclusive(Native(lock)); }

void Wait(Signal& signal, Lock& lock) {
  SleepConditionVariableSRW(Native(signal), Native(lock), INFINITE, 0);
}

bool WaitFor(Signal& signal, Lock& lock, uint32_t milliseconds) {
  return SleepConditionVariableSRW(Native(signal), Native(lock), milliseconds, 0) != 0;
}

void Wake(Signal& signal) { WakeConditionVariable(Native(signal)); }
void WakeAll(Signal& signal) { WakeAllConditionVariable(Native(signal)); }
