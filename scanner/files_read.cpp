/*
 * Keeps the identities of files read, so that another file can be compared with them.
 * StartFilesRead must run before the first NoteListRead, since it resets the count and settles
 * where lists are stored. Sources go into a chain that grows by chunks, and WasRead searches both
 * stores.
 */
#include "scanner/files_read.h"

#include <new>

bool StartFilesRead(FilesRead& files, Host& host, size_t listCount) {
  files.Lists = files.Inline;
  files.ListRoom = FilesRead::InlineLists;
  files.ListCount = 0;
  // With 65 lists a block is needed; if it fails, the inline array stays in place.
  if (listCount <= FilesRead::InlineLists) return true;
  void* memory = host.AllocateBlock(listCount * sizeof(FileIdentity));
  if (memory == nullptr) return false;
  files.Lists = ::new (memory) FileIdentity[listCount];
  files.ListRoom = listCount;
  return true;
}

bool NoteSourceRead(FilesRead& files, DeclList& list, EntryHeap& heap, const FileIdentity& file) {
  // Sources 1, 33 and 65 each take a new chunk.
  if (files.Last == nullptr || files.Last->Count == IdentityChunk::Capacity) {
    void* memory = AddKept(list, heap, sizeof(IdentityChunk), alignof(IdentityChunk));
    if (memory == nullptr) return false;
    auto* chunk = ::new (memory) IdentityChunk;
    if (files.Last == nullptr)
      files.First = chunk;
    else
      files.Last->Next = chunk;
    files.Last = chunk;
  }
  files.Last->Files[files.Last->Count++] = file;
  return true;
}

void NoteListRead(FilesRead& files, const FileIdentity& file) {
  if (files.ListCount < files.ListRoom) files.Lists[files.ListCount++] = file;
}

bool WasRead(const FilesRead& files, const FileIdentity& file) {
  for (size_t i = 0; i < files.ListCount; ++i)
    if (SameFile(files.Lists[i], file)) return true;
  for (const IdentityChunk* chunk = files.First; chunk != nullptr; chunk = chunk->Next)
    for (uint32_t i = 0; i < chunk->Count; ++i)
      if (SameFile(chunk->Files[i], file)) return true;
  return false;
}
