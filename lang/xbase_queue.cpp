/*
 * Copies founds into a fixed array, their names and heads packed end to end in one arena, and
 * replays them to the sink once the first one's kind and scope are known.
 */
#include "lang/xbase_queue.h"

#include <cstring>

bool QueueFits(const XbaseQueue& queue, const Found& found, size_t spare) {
  // With no spare, 63 held items still admit one more; with a spare, 62 is the limit, so that two
  // slots remain.
  return queue.Count + (spare != 0 ? 1 : 0) < XbaseQueue::MaxItems &&
         found.Name.size() + found.Head.size() + spare <= XbaseQueue::ArenaSize - queue.Used;
}

// Checks no bounds itself: QueueFits must have accepted this found first.
void QueueFound(XbaseQueue& queue, const Found& found) {
  XbaseQueue::Item& item = queue.Items[queue.Count++];
  item.Line = found.Line;
  item.LineStart = found.LineStart;
  item.Kind = found.Kind;
  item.FileScope = found.FileScope;
  item.NameAt = static_cast<uint32_t>(queue.Used);
  item.NameLength = static_cast<uint32_t>(found.Name.size());
  std::memcpy(queue.Arena + queue.Used, found.Name.data(), found.Name.size());
  queue.Used += found.Name.size();
  item.HeadAt = static_cast<uint32_t>(queue.Used);
  item.HeadLength = static_cast<uint32_t>(found.Head.size());
  // An empty head may have a null data pointer, which memcpy must not get even for zero bytes.
  if (!found.Head.empty()) std::memcpy(queue.Arena + queue.Used, found.Head.data(), found.Head.size());
  queue.Used += found.Head.size();
}

void FlushQueue(XbaseQueue& queue, const ReaderSink& sink, char kind, std::string_view scope,
                bool fileScope) {
  for (size_t i = 0; i < queue.Count; ++i) {
    const XbaseQueue::Item& item = queue.Items[i];
    Found found;
    found.Name = std::string_view(queue.Arena + item.NameAt, item.NameLength);
    found.Head = std::string_view(queue.Arena + item.HeadAt, item.HeadLength);
    found.Line = item.Line;
    found.LineStart = item.LineStart;
    found.Kind = item.Kind;
    found.FileScope = item.FileScope;
    if (i == 0) {
      found.Kind = kind;
      found.FileScope = fileScope;
      found.Scope = scope;
      if (!scope.empty()) found.ScopeIs = ScopeKind::Class;
    }
    if (found.Kind != 0)
      sink.Tag(sink.Context, found);
    else if (sink.Reference != nullptr)
      sink.Reference(sink.Context, found);
  }
  // The views handed to the sink point into the arena, whose bytes the next QueueFound overwrites
  // from the start.
  queue.Count = 0;
  queue.Used = 0;
}
