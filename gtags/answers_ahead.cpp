#include "gtags/answers_ahead.h"

#include <algorithm>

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
    const std::string named = ahead.Prefix + std::string(Plain((*ahead.Sources)[at]));
    hold.GiveUp();
    AnswerSource(*worker.Own, named, text);
    hold.TakeAgain();
    AheadSlot& slot = ahead.Slots[at];
    if (at < ahead.Passed) {  // Global went past it meanwhile
      slot.State = AheadSlotState::Gone;
      continue;
    }
    slot.Text.swap(text);
    slot.State = AheadSlotState::Made;
    ahead.Held += slot.Text.size();
    WakeAll(ahead.Made);
  }
}

}  // namespace

std::unique_ptr<AnswersAhead> StartAnswering(Host& host, const Spellings& names,
                                             const std::vector<std::string>& sources,
                                             size_t workers) {
  if (workers == 0 || sources.size() < 2) return nullptr;
  auto ahead = std::make_unique<AnswersAhead>();
  ahead->Platform = &host;
  ahead->Sources = &sources;
  for (size_t i = 0; i < sources.size(); ++i) ahead->Places.emplace(Plain(sources[i]), i);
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
      const size_t at = place->second;
      const std::string_view prefix = path.substr(0, path.size() - place->first.size());
      Hold hold(ahead->Guard);
      if (ahead->Asked == 0) ahead->Prefix = std::string(prefix);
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
