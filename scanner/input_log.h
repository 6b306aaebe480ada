// The files the run has read, by identity: every source in the order the run takes them and
// every list, so that the report is never written over one of them, whatever name it bore
// when it was read. The sources' identities are kept in chunks beside the declarations, from
// the same memory, taken as the run reaches each source (the same with readers or without).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/entry_heap.h"
#include "runtime/host.h"
#include "scanner/decl_list.h"

struct IdentityChunk {
  static constexpr uint32_t Capacity = 32;
  IdentityChunk* Next = nullptr;
  uint32_t Count = 0;
  FileIdentity Files[Capacity];
};

struct InputLog {
  IdentityChunk* First = nullptr;
  IdentityChunk* Last = nullptr;
  // The lists among the arguments, at most one for each: made before the budget is measured,
  // so that the budget leaves them out.
  FileIdentity* Lists = nullptr;
  size_t ListRoom = 0;
  size_t ListCount = 0;
};

// Room for the identities of up to ListCount lists; false when not even that can be had.
bool StartInputLog(InputLog& log, size_t listCount);

// Logs a source's identity; false (the hook told) when memory has run out.
bool LogSource(InputLog& log, DeclList& list, EntryHeap& heap, const FileIdentity& file);
// Logs a list's identity.
void LogList(InputLog& log, const FileIdentity& file);

// Whether the run has read the file of Identity.
bool WasRead(const InputLog& log, const FileIdentity& file);
