/*
 * Passes names to the reader's sink callbacks, directly or through one of three stores in
 * PascalReader: a single held name, the queue of references behind it, and the tags waiting in a
 * doubt. Tags go through PutTag, which is where a doubt catches them, while references go straight
 * to the sink or by way of the queue. Only a release empties the queue, so a HoldName has to be
 * followed by a Release call, or by a HoldName or HandOnTag, which release first. The sink gets
 * views, many of them into buffers that are reused, so it must not keep them past the call.
 */
#include "lang/pascal_hand_on.h"

#include <cstring>

#include "lang/pascal_reader.h"

namespace {

// Token's place: its line counted to its end, since a name holds no line end.
Found FoundAt(PascalReader& reader, const PascalToken& token) {
  // The line number, the line start and the head are all read from the track, so it has to be
  // counted up to this token first.
  CountTo(reader.Track, token.End);
  Found found;
  found.Name = std::string_view(token.Text, token.Size);
  found.Line = LineNumber(reader.Track);
  found.LineStart = reader.Track.LineStart;
  found.Head = HeadThrough(reader.Track, token.End);
  return found;
}

// Goes through the queue oldest first. Sink.Reference needs no null check here, because
// HandOnReference queues nothing when it is null.
void FlushQueue(PascalReader& reader) {
  ReferenceQueue& queue = reader.Queue;
  for (size_t i = 0; i < queue.Count; ++i) {
    const ReferenceQueue::Item& item = queue.Items[i];
    Found found;
    found.Name = std::string_view(queue.Arena + item.NameAt, item.NameSize);
    found.Head = std::string_view(queue.Arena + item.HeadAt, item.HeadSize);
    found.Line = item.Line;
    found.LineStart = item.LineStart;
    reader.Sink.Reference(reader.Sink.Context, found);
  }
  queue.Count = 0;
  queue.Used = 0;
}

// References are queued only while a name is held, so clearing Active and emptying the queue
// belong together: with no name held, the queue is empty.
void Release(PascalReader& reader) {
  reader.Held.Active = false;
  if (reader.Queue.Count > 0) FlushQueue(reader);
}

// The views point into the held buffers, which the next HoldName overwrites.
Found HeldFound(const PascalReader& reader) {
  const HeldName& held = reader.Held;
  Found found;
  found.Name = std::string_view(held.Name, held.NameSize);
  found.Head = std::string_view(held.Head, held.HeadSize);
  found.Line = held.Line;
  found.LineStart = held.LineStart;
  return found;
}

// Hands on a tag, or keeps it while the reader is in doubt.
void PutTag(PascalReader& reader, const Found& found) {
  DoubtfulTags& doubt = reader.Doubt;
  if (doubt.Active) {
    // Used stays within ArenaSize, so the subtraction below cannot wrap. With Used at 32700 there
    // are 68 bytes left, and a tag that needs 80 ends the doubt.
    const size_t need = found.Name.size() + found.Scope.size() + found.Head.size();
    if (doubt.Count < DoubtfulTags::Room && need <= DoubtfulTags::ArenaSize - doubt.Used) {
      DoubtfulTags::Item& item = doubt.Items[doubt.Count++];
      item.Kind = found.Kind;
      item.ScopeIs = found.ScopeIs;
      item.Sure = doubt.Suspended;
      // Offsets and sizes fit 16 bits because the arena has 32768 bytes. An empty view may have a
      // null pointer, which memcpy must not get even for zero bytes.
      auto keep = [&doubt](std::string_view text, uint16_t& at, uint16_t& size) {
        at = static_cast<uint16_t>(doubt.Used);
        size = static_cast<uint16_t>(text.size());
        if (!text.empty()) std::memcpy(doubt.Arena + doubt.Used, text.data(), text.size());
        doubt.Used += text.size();
      };
      keep(found.Name, item.NameAt, item.NameSize);
      keep(found.Scope, item.ScopeAt, item.ScopeSize);
      keep(found.Head, item.HeadAt, item.HeadSize);
      item.Line = found.Line;
      item.LineStart = found.LineStart;
      return;
    }
    // With no room left, the waiting tags go out first and this one follows them to the sink,
    // which keeps their order. Later tags go out directly too, until the next BeginDoubt.
    EndDoubt(reader, true);
  }
  reader.Sink.Tag(reader.Sink.Context, found);
}

}  // namespace

void BeginDoubt(PascalReader& reader) {
  DoubtfulTags& doubt = reader.Doubt;
  // A second call during a doubt must not reset it, or the tags already waiting would be lost.
  if (doubt.Active) return;
  doubt.Active = true;
  doubt.Suspended = false;
  doubt.Count = 0;
  doubt.Used = 0;
}

void EndDoubt(PascalReader& reader, bool declarations) {
  DoubtfulTags& doubt = reader.Doubt;
  if (!doubt.Active) return;
  doubt.Active = false;
  doubt.Suspended = false;
  for (size_t i = 0; i < doubt.Count; ++i) {
    const DoubtfulTags::Item& item = doubt.Items[i];
    Found found;
    found.Name = std::string_view(doubt.Arena + item.NameAt, item.NameSize);
    found.Head = std::string_view(doubt.Arena + item.HeadAt, item.HeadSize);
    found.Line = item.Line;
    found.LineStart = item.LineStart;
    // A Sure tag stays a tag even when the others turn out to be locals. Those go on without kind
    // or scope, or are dropped when no references are wanted.
    if (declarations || item.Sure) {
      found.Kind = item.Kind;
      found.ScopeIs = item.ScopeIs;
      found.Scope = std::string_view(doubt.Arena + item.ScopeAt, item.ScopeSize);
      reader.Sink.Tag(reader.Sink.Context, found);
    } else if (reader.Sink.Reference != nullptr) {
      reader.Sink.Reference(reader.Sink.Context, found);
    }
  }
  doubt.Count = 0;
  doubt.Used = 0;
}

void HandOnReference(PascalReader& reader, const PascalToken& token) {
  if (reader.Sink.Reference == nullptr || token.TooLong || token.Size == 0) return;
  const Found found = FoundAt(reader, token);
  if (!reader.Held.Active) {
    reader.Sink.Reference(reader.Sink.Context, found);
    return;
  }
  ReferenceQueue& queue = reader.Queue;
  const size_t need = found.Name.size() + found.Head.size();
  // A seventeenth reference behind one name is dropped, and so is one too big for the rest of the
  // arena, though a shorter one after it may still fit.
  if (queue.Count == ReferenceQueue::Room || need > ReferenceQueue::ArenaSize - queue.Used) return;
  ReferenceQueue::Item& item = queue.Items[queue.Count++];
  item.NameAt = static_cast<uint16_t>(queue.Used);
  item.NameSize = static_cast<uint16_t>(found.Name.size());
  std::memcpy(queue.Arena + queue.Used, found.Name.data(), found.Name.size());
  queue.Used += found.Name.size();
  item.HeadAt = static_cast<uint16_t>(queue.Used);
  item.HeadSize = static_cast<uint16_t>(found.Head.size());
  if (!found.Head.empty()) std::memcpy(queue.Arena + queue.Used, found.Head.data(), found.Head.size());
  queue.Used += found.Head.size();
  item.Line = found.Line;
  item.LineStart = found.LineStart;
}

void HandOnTag(PascalReader& reader, const PascalToken& token, char kind, std::string_view scope,
               ScopeKind scopeIs) {
  // The held name stands earlier in the source, so it goes first, even when this token is then
  // turned away.
  if (reader.Held.Active) ReleaseAsReference(reader);
  if (token.TooLong || token.Size == 0) return;
  Found found = FoundAt(reader, token);
  found.Kind = kind;
  found.Scope = scope;
  found.ScopeIs = scope.empty() ? ScopeKind::None : scopeIs;
  PutTag(reader, found);
}

void HoldName(PascalReader& reader, const PascalToken& token) {
  if (reader.Held.Active) ReleaseAsReference(reader);
  HeldName& held = reader.Held;
  held.Active = true;
  // A name that is too long or empty still counts as held: references after it queue as usual, and
  // a release hands on those alone.
  held.TooLong = token.TooLong || token.Size == 0;
  held.NameSize = 0;
  held.HeadSize = 0;
  if (held.TooLong) return;
  const Found found = FoundAt(reader, token);
  // The copies check no bounds: a token not marked TooLong has to fit MaxName, and its head
  // MaxHead.
  std::memcpy(held.Name, found.Name.data(), found.Name.size());
  held.NameSize = found.Name.size();
  if (!found.Head.empty()) std::memcpy(held.Head, found.Head.data(), found.Head.size());
  held.HeadSize = found.Head.size();
  held.Line = found.Line;
  held.LineStart = found.LineStart;
}

void HoldJoin(PascalReader& reader, const PascalToken& token) {
  HeldName& held = reader.Held;
  if (!held.Active || held.TooLong) return;
  // The 1 is for the dot: "System" joined with "Classes" takes 6 + 1 + 7 = 14 bytes. A name that
  // would pass MaxName is given up whole, not cut short.
  if (token.TooLong || held.NameSize + 1 + token.Size > MaxName) {
    held.TooLong = true;
    return;
  }
  held.Name[held.NameSize++] = '.';
  std::memcpy(held.Name + held.NameSize, token.Text, token.Size);
  held.NameSize += token.Size;
  const Found found = FoundAt(reader, token);
  // Line and LineStart stay those of the first part, so a part on a later line must not replace
  // the head.
  if (found.Line == held.Line) {  // the head runs through the name's last part
    if (!found.Head.empty()) std::memcpy(held.Head, found.Head.data(), found.Head.size());
    held.HeadSize = found.Head.size();
  }
}

std::string_view HeldText(const PascalReader& reader) {
  if (!reader.Held.Active || reader.Held.TooLong) return {};
  return std::string_view(reader.Held.Name, reader.Held.NameSize);
}

void ReleaseAsTag(PascalReader& reader, char kind, std::string_view scope, ScopeKind scopeIs) {
  if (!reader.Held.Active) return;
  if (!reader.Held.TooLong) {
    Found found = HeldFound(reader);
    found.Kind = kind;
    found.Scope = scope;
    found.ScopeIs = scope.empty() ? ScopeKind::None : scopeIs;
    // PutTag has to come before Release, which sends the queued references to the sink.
    PutTag(reader, found);
  }
  Release(reader);
}

void ReleaseAsReference(PascalReader& reader) {
  if (!reader.Held.Active) return;
  if (!reader.Held.TooLong && reader.Sink.Reference != nullptr)
    reader.Sink.Reference(reader.Sink.Context, HeldFound(reader));
  Release(reader);
}

// Only the name is dropped; Release still hands on the references queued behind it.
void ReleaseDropped(PascalReader& reader) {
  if (!reader.Held.Active) return;
  Release(reader);
}
