#include "gtags/answers_ahead.h"

#include <algorithm>
#include <cstdint>

namespace {

// The sources answered ahead of the last question, at most, and the bytes of answers held.
constexpr size_t Window = 256;
constexpr size_t Budget = size_t{64} << 20;

// A path as the walk and Global name it alike: without a leading "./".
std::string_view Plain(std::string_view path) {
  while (path.size() > 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\'))
    path.remove_prefix(2);
  return path;
}

void Work(void* context) {
  AheadWorker& worker = *static_cast<AheadWorker*>(context);
  AnswersAhead& ahead = *worker.Ahead;
  std::string text;
  Hold hold(ahead.Guard);
  for (;;) {
    while (!ahead.Stopping &&
           (!ahead.InOrder || ahead.Next >= ahead.Slots.size() ||
            ahead.Next >= ahead.Asked + Window || ahead.Held > Budget))
      Wait(ahead.Room, ahead.Guard);
    if (ahead.Stopping) return;
    const size_t at = ahead.Next++;
    if (ahead.Slots[at].State != AheadSlotState::Open) continue;
    ahead.Slots[at].State = AheadSlotState::Working;
    const std::string named = ahead.Prefix + std::string(ahead.Order[at]);
    hold.GiveUp();
    AnswerSource(*worker.Own, named, text);
    hold.TakeAgain();
    AheadSlot& slot = ahead.Slots[at];
    if (at < ahead.Passed) {  // Global went past it meanwhile
      slot.State = AheadSlotState::Gone;
      // It may have asked for it again since, and waits for this thread to be done with it.
      WakeAll(ahead.Made);
      continue;
    }
    slot.Text.swap(text);
    slot.State = AheadSlotState::Made;
    ahead.Held += slot.Text.size();
    WakeAll(ahead.Made);
  }
}

void PlaceOrder(AnswersAhead& ahead) {
  ahead.Places.clear();
  for (size_t i = 0; i < ahead.Order.size(); ++i) ahead.Places.emplace(ahead.Order[i], i);
}

// How far the second question stands after the first in an order; SIZE_MAX if before it.
size_t Gap(size_t first, size_t second) { return second > first ? second - first : SIZE_MAX; }

// At the second question, before any thread has taken a source: the walk's order, or the
// paths' byte order where it puts the second question nearer after the first. A source left
// behind in the order chosen is answered at once when it is asked for.
void SettleOrder(AnswersAhead& ahead, size_t second) REQUIRES(ahead.Guard) {
  ahead.OrderSettled = true;
  if (Gap(ahead.First, second) == 1) return;
  const std::string_view first = ahead.Order[ahead.First], next = ahead.Order[second];
  std::vector<std::string_view> sorted = ahead.Order;
  std::sort(sorted.begin(), sorted.end());
  const auto place = [&sorted](std::string_view path) {
    return static_cast<size_t>(std::lower_bound(sorted.begin(), sorted.end(), path) - sorted.begin());
  };
  if (Gap(place(first), place(next)) >= Gap(ahead.First, second)) return;
  ahead.Order.swap(sorted);
  PlaceOrder(ahead);
  ahead.Asked = place(first) + 1;
  ahead.Next = ahead.Asked;
  ahead.Passed = 0;
  for (AheadSlot& slot : ahead.Slots) slot.State = AheadSlotState::Open;
}

}  // namespace

std::unique_ptr<AnswersAhead> StartAnswering(Host& host, const Spellings& names,
                                             const std::vector<std::string>& sources,
                                             size_t workers) {
  if (workers == 0 || sources.size() < 2) return nullptr;
  auto ahead = std::make_unique<AnswersAhead>();
  ahead->Platform = &host;
  ahead->Order.reserve(sources.size());
  for (const std::string& source : sources) ahead->Order.push_back(Plain(source));
  PlaceOrder(*ahead);
  {
    Hold hold(ahead->Guard);
    ahead->Slots.resize(sources.size());
  }
  ahead->Workers.resize(workers);
  for (AheadWorker& worker : ahead->Workers) {
    worker.Ahead = ahead.get();
    StartAnswerer(*worker.Own, host, names);
    worker.Started = host.StartThread(Work, &worker, worker.Thread);
  }
  return ahead;
}

void TakeAnswer(AnswersAhead* ahead, Answerer& answerer, std::string_view path, std::string& text) {
  if (ahead != nullptr) {
    const auto place = ahead->Places.find(Plain(path));
    if (place != ahead->Places.end()) {
      size_t at = place->second;
      const std::string_view prefix = path.substr(0, path.size() - place->first.size());
      Hold hold(ahead->Guard);
      if (ahead->Asked == 0) {
        ahead->Prefix = std::string(prefix);
        ahead->First = at;
      } else if (!ahead->OrderSettled) {
        SettleOrder(*ahead, at);
        at = ahead->Places.find(Plain(path))->second;
      }
      // A source named otherwise than the first: what was made names its sources as this
      // question does not, and nothing more is made.
      if (prefix != ahead->Prefix) ahead->Off = true;
      ahead->InOrder = ahead->Asked > 0 && at >= ahead->Asked && !ahead->Off;
      ahead->Asked = std::max(ahead->Asked, at + 1);
      ahead->Next = std::max(ahead->Next, at + 1);
      // The sources the walk has before this one that Global has not asked for, it passes by
      // (they are another parser's, or Global knows them unchanged): their answers go.
      for (; ahead->Passed < at; ++ahead->Passed) {
        AheadSlot& passed = ahead->Slots[ahead->Passed];
        if (passed.State == AheadSlotState::Working) continue;  // it goes when it is made
        if (passed.State == AheadSlotState::Made) {
          ahead->Held -= passed.Text.size();
          std::string().swap(passed.Text);
        }
        passed.State = AheadSlotState::Gone;
      }
      AheadSlot& slot = ahead->Slots[at];
      if (ahead->Off) {
        hold.GiveUp();
        AnswerSource(answerer, path, text);
        return;
      }
      while (slot.State == AheadSlotState::Working) Wait(ahead->Made, ahead->Guard);
      const bool made = slot.State == AheadSlotState::Made;
      if (made) {
        ahead->Held -= slot.Text.size();
        text.swap(slot.Text);
        std::string().swap(slot.Text);
      }
      slot.State = AheadSlotState::Gone;
      WakeAll(ahead->Room);
      if (made) return;
    }
  }
  AnswerSource(answerer, path, text);
}

void StopAnswering(std::unique_ptr<AnswersAhead>& ahead) {
  if (ahead == nullptr) return;
  {
    Hold hold(ahead->Guard);
    ahead->Stopping = true;
    WakeAll(ahead->Room);
  }
  for (AheadWorker& worker : ahead->Workers)
    if (worker.Started) ahead->Platform->JoinThread(worker.Thread);
  ahead.reset();
}
