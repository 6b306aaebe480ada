// Work shared out over the threads of a run: the sort of the declarations and the formatting
// of the report, once every source is read. Without threads the work is done in turn on the
// run's own thread, to the same result.
#pragma once

#include <cstddef>
#include <cstdint>

using ShareTask = void (*)(void* context, uint32_t index);

struct WorkShare {
  // Runs Task(Context, i) for each i below Count, each once, on whichever thread is free, and
  // returns when all have run; nullptr: there are no threads.
  void (*Run)(void* pool, uint32_t count, ShareTask task, void* context) = nullptr;
  void* Pool = nullptr;
  uint32_t Threads = 1;  // how many threads take part
  // Memory that the threads no longer need, for the shared work to use as it likes.
  unsigned char* Scratch = nullptr;
  size_t ScratchSize = 0;
};

// Runs the tasks through Share, or one after the other when it has no threads.
inline void ShareOut(const WorkShare& share, uint32_t count, ShareTask task, void* context) {
  if (share.Run != nullptr) {
    share.Run(share.Pool, count, task, context);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) task(context, i);
}
