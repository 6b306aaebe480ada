// Clang's thread-safety annotations: which lock guards a field, which a function needs or
// takes. Clang with -Wthread-safety checks them at compile time; other compilers see nothing.
#pragma once

#if defined(__clang__)
#define TOLVARN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TOLVARN_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TOLVARN_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TOLVARN_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TOLVARN_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TOLVARN_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) TOLVARN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) TOLVARN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TOLVARN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) TOLVARN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS TOLVARN_THREAD_ANNOTATION(no_thread_safety_analysis)
