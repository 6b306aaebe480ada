// The founds that the xBase reader holds back while a tag's class or kind is still to come
// later in its statement (METHOD New( x ) CLASS TFoo, PROCEDURE Go() CLASS TBar, CLASS TFoo
// STATIC): the tag first, then what follows it, copied, so that all go on in the source's order
// however the blocks fell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lang/found.h"

struct XbaseQueue {
  struct Item {
    uint64_t Line;
    uint64_t LineStart;
    uint32_t NameAt;
    uint32_t NameLength;
    uint32_t HeadAt;
    uint32_t HeadLength;
    char Kind;
    bool FileScope;
  };
  static constexpr size_t MaxItems = 64;
  static constexpr size_t ArenaSize = 8192;
  size_t Count = 0;
  size_t Used = 0;  // of Arena
  Item Items[MaxItems];
  char Arena[ArenaSize];
};

inline bool QueueEmpty(const XbaseQueue& queue) { return queue.Count == 0; }
// Whether Found can be held back (copied) besides what is held already, leaving room for one
// more found of Spare bytes.
bool QueueFits(const XbaseQueue& queue, const Found& found, size_t spare = 0);
void QueueFound(XbaseQueue& queue, const Found& found);
// Hands on what is held, in order, and empties the queue. The first item is handed on as Kind
// (0: as a reference, or not at all when nobody wants references), of Scope and FileScope.
void FlushQueue(XbaseQueue& queue, const ReaderSink& sink, char kind, std::string_view scope,
                bool fileScope);
