/*
 * Logs which files were taken as input and tells whether a given one is among them. StartInputLog
 * fixes the room for lists and clears their count, so it comes before LogList; LogSource needs no
 * such room, as it links a new chunk when the last is full.
 */
#include "scanner/input_log.h"

#include <new>

bool StartInputLog(InputLog& log, Host& host, size_t listCount) {
  log.Lists = log.Inline;
  log.ListRoom = InputLog::InlineLists;
  log.ListCount = 0;
  if (listCount <= InputLog::InlineLists) return true;
  void* memory = host.AllocateBlock(listCount * sizeof(FileIdentity));
  if (memory == nullptr) return false;
  log.Lists = ::new (memory) FileIdentity[listCount];
  log.ListRoom = listCount;
  return true;
}

bool LogSource(InputLog& log, DeclList& list, EntryHeap& heap, const FileIdentity& file) {
  if (log.Last == nullptr || log.Last->Count == IdentityChunk::Capacity) {
    void* memory = AddKept(list, heap, sizeof(IdentityChunk), alignof(IdentityChunk));
    // Nothing is linked yet, so a failure leaves the chain and its counts as they were.
    if (memory == nullptr) return false;
    auto* chunk = ::new (memory) IdentityChunk;
    if (log.Last == nullptr)
      log.First = chunk;
    else
      log.Last->Next = chunk;
    log.Last = chunk;
  }
  log.Last->Files[log.Last->Count++] = file;
  return true;
}

void LogList(InputLog& log, const FileIdentity& file) {
  // The array never grows: a list past ListRoom is not logged.
  if (log.ListCount < log.ListRoom) log.Lists[log.ListCount++] = file;
}

bool WasRead(const InputLog& log, const FileIdentity& file) {
  for (size_t i = 0; i < log.ListCount; ++i)
    if (SameFile(log.Lists[i], file)) return true;
  for (const IdentityChunk* chunk = log.First; chunk != nullptr; chunk = chunk->Next)
    for (uint32_t i = 0; i < chunk->Count; ++i)
      if (SameFile(chunk->Files[i], file)) return true;
  return false;
}
