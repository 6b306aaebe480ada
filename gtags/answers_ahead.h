// Answers made ahead of Global's questions. Global hands the parser one path and waits for its
// whole answer before the next, so the parser alone would read a tree on one thread; but it
// asks for the tree's sources in an order that can be foreseen: its own walk's, which is the
// order the spellings were learned in (and find's), or, from a list of files (gtags -f), often
// the byte order of the paths (git ls-files, sort). The first two questions choose one of the
// two; once two questions in a row follow it, threads answer the sources after the last one
// asked, each with an answerer of its own, a window of them at most and a budget of bytes held;
// a question is then answered from what they made, or, for a source they have not reached or
// that is no part of the walk, at once on the asking thread. The answers are the same either
// way.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gtags/answer.h"
#include "runtime/host.h"
#include "runtime/sync.h"

struct AnswersAhead;

// A source's place in the walk: answered by nobody yet, taken by a thread, made, or handed
// over (or passed by: asked for later, it is answered at once).
enum class AheadSlotState : uint8_t { Open, Working, Made, Gone };

struct AheadSlot {
  AheadSlotState State = AheadSlotState::Open;
  std::string Text;
};

struct AheadWorker {
  AnswersAhead* Ahead = nullptr;
  std::unique_ptr<Answerer> Own = std::make_unique<Answerer>();
  HostThread Thread;
  bool Started = false;
};

struct AnswersAhead {
  Host* Platform = nullptr;
  // The sources in the order answers are made in (the walk's until the questions choose byte
  // order), without a leading "./", and each one's place in it. Settled at the second question,
  // before any thread takes a source; read by the threads only after.
  std::vector<std::string_view> Order;
  std::unordered_map<std::string_view, size_t> Places;
  bool OrderSettled GUARDED_BY(Guard) = false;
  std::vector<AheadWorker> Workers;

  Lock Guard;
  Signal Made;  // an answer is made: the asking thread may have it
  Signal Room;  // the window moved, or bytes were taken: a thread may go on
  std::vector<AheadSlot> Slots GUARDED_BY(Guard);
  size_t Next GUARDED_BY(Guard) = 0;     // the next source a thread takes
  size_t Asked GUARDED_BY(Guard) = 0;    // one past the last source asked for
  size_t First GUARDED_BY(Guard) = 0;    // the first source asked for, in the walk's order
  size_t Passed GUARDED_BY(Guard) = 0;   // the sources before it are asked for or passed by
  size_t Held GUARDED_BY(Guard) = 0;     // bytes of answers made and not taken
  bool InOrder GUARDED_BY(Guard) = false;  // two questions in a row followed the walk
  // What Global puts before a path of the walk ("./"), as the questions show it: the answers
  // made ahead name their sources so.
  std::string Prefix GUARDED_BY(Guard);
  bool Off GUARDED_BY(Guard) = false;
  bool Stopping GUARDED_BY(Guard) = false;
};

// Starts up to Workers threads over Sources (the walk's paths, in its order); none with fewer
// than one. Names and Sources must stay settled and in place until StopAnswering.
std::unique_ptr<AnswersAhead> StartAnswering(Host& host, const Spellings& names,
                                             const std::vector<std::string>& sources,
                                             size_t workers);
// The answer for Path into Text, made ahead or now with Answerer.
void TakeAnswer(AnswersAhead* ahead, Answerer& answerer, std::string_view path, std::string& text);
// Ends the threads and waits for them; what they made and nobody asked for is dropped.
void StopAnswering(std::unique_ptr<AnswersAhead>& ahead);
