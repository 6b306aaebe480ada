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

struct FilesRead {
  IdentityChunk* First = nullptr;
  IdentityChunk* Last = nullptr;
  // The lists among the arguments, at most one for each: here for the first few, and for a
  // command line of more in memory taken before the budget is measured, so that the budget
  // leaves it out.
  static constexpr size_t InlineLists = 64;
  FileIdentity Inline[InlineLists];
  FileIdentity* Lists = Inline;
  size_t ListRoom = InlineLists;
  size_t ListCount = 0;
};

// Room for the identities of up to ListCount lists; false when it cannot be had.
bool StartFilesRead(FilesRead& files, Host& host, size_t listCount);

// Logs a source's identity; false (the hook told) when memory has run out.
bool NoteSourceRead(FilesRead& files, DeclList& list, EntryHeap& heap, const FileIdentity& file);
// Logs a list's identity.
void NoteListRead(FilesRead& files, const FileIdentity& file);

// Whether the run has read the file of Identity.
bool WasRead(const FilesRead& files, const FileIdentity& file);
