#include "scanner/report.h"

#include <algorithm>
#include <cstring>

#include "scanner/console.h"
#include "textutil/text_routines.h"

namespace {

// The room of the longest report line and its CR LF, with file names of up to Widest
// characters: the name in 20, the file name in 12 or more, a line number of up to 20 digits,
// the kind letter, two spaces between each.
constexpr size_t LineRoomFor(size_t widest) {
  return 20 + 2 + (widest > 12 ? widest : 12) + 2 + 20 + 2 + 1 + 2;
}
constexpr size_t MaxLineRoom = LineRoomFor(MaxNameLength);

// One report line into Out: the name padded to 20, the file name padded to 12, the line
// number right-aligned in 5 (a longer one of each written whole), two spaces apart, and the
// kind letter. Returns its length, without a line end.
size_t ReportLine(char* out, const Declaration& entry, const SourceRecord& source) {
  char* p = out;
  std::memcpy(p, entry.Name.Chars, entry.Name.Length);
  std::memset(p + entry.Name.Length, ' ', 20 - entry.Name.Length + 2);
  p += 22;
  const std::string_view fileName = FileNameOf(source);
  const size_t file = fileName.size();
  std::memcpy(p, fileName.data(), file);
  p += file;
  if (file < 12) {
    std::memset(p, ' ', 12 - file);
    p += 12 - file;
  }
  char digits[20];
  size_t n = 0;
  for (uint64_t line = LineOf(entry); n == 0 || line != 0; line /= 10)
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + line % 10);
  std::memset(p, ' ', 2 + (n < 5 ? 5 - n : 0));
  p += 2 + (n < 5 ? 5 - n : 0);
  std::memcpy(p, digits + sizeof digits - n, n);
  p += n;
  p[0] = ' ';
  p[1] = ' ';
  p[2] = entry.Kind;
  return static_cast<size_t>(p + 3 - out);
}

// A piece of the report's text: one line without its end, or many lines with theirs.
struct Piece {
  std::string_view Text;
  bool EndsLine = false;
};

// The report's entry lines as pieces: line by line in the list's order, or, where threads
// share the work, many thousand lines at a time, each round formatted by all the threads at
// once into memory the threads no longer need: the round's part of the order is cut into a
// piece for each task, each piece taking the keys of every sorted block that fall in it.
struct ReportText {
  // Blocks beyond this many are merged line by line: cutting the order among them would cost
  // more than it shares out.
  static constexpr uint32_t MaxSharedBlocks = 16;
  static constexpr uint32_t MaxPieces = 64;

  bool Shared = false;
  char Line[MaxLineRoom];
  size_t LineRoom = 0;  // the room a line may take in a round, by the widest file name
  // Shared: the entries in all, those formatted, and the round in hand: where each piece of it
  // begins in each block, and where the last ends.
  uint64_t KeyCount = 0;
  uint64_t Formatted = 0;
  unsigned char* Area = nullptr;
  uint32_t PieceCount = 0;
  uint32_t PieceLines = 0;  // lines a piece of a round may hold
  uint32_t NextPiece = 0;
  uint32_t Cuts[MaxPieces + 1][MaxSharedBlocks] = {};
  uint32_t Lengths[MaxPieces] = {};
  const RunState* Run = nullptr;
  WorkShare Share;
};

void FormatPiece(void* context, uint32_t index) {
  ReportText& text = *static_cast<ReportText*>(context);
  const DeclList& list = text.Run->List;
  const uint32_t blocks = list.BlockCount;
  uint32_t at[ReportText::MaxSharedBlocks], end[ReportText::MaxSharedBlocks];
  for (uint32_t b = 0; b < blocks; ++b) {
    at[b] = text.Cuts[index][b];
    end[b] = text.Cuts[index + 1][b];
  }
  char* out =
      reinterpret_cast<char*>(text.Area) + size_t{index} * text.PieceLines * text.LineRoom;
  char* p = out;
  for (;;) {
    // The least of the blocks' next keys; one block alone needs no choosing.
    uint32_t least = blocks;
    for (uint32_t b = 0; b < blocks; ++b)
      if (at[b] < end[b] &&
          (least == blocks ||
           EntryBefore(list, list.Blocks[b].Keys[at[b]], list.Blocks[least].Keys[at[least]])))
        least = b;
    if (least == blocks) break;
    const SortKey* keys = list.Blocks[least].Keys;
    const uint32_t k = at[least]++;
    if (k + 16 < end[least]) __builtin_prefetch(SlotAt(list, keys[k + 16].Slot));
    const Declaration& entry = DeclarationAt(list, keys[k].Slot);
    p += ReportLine(p, entry, SourceRecordOf(list, entry));
    *p++ = '\r';
    *p++ = '\n';
  }
  text.Lengths[index] = static_cast<uint32_t>(p - out);
}

void StartText(ReportText& text, RunState& run, const WorkShare& share) {
  text.Run = &run;
  const DeclList& list = run.List;
  text.KeyCount = 0;
  for (uint32_t b = 0; b < list.BlockCount; ++b) text.KeyCount += list.Blocks[b].KeyCount;
  text.Shared = share.Threads > 1 && list.BlockCount <= ReportText::MaxSharedBlocks &&
                !run.ReportFile.DeviceStream && text.KeyCount > 4096 && share.Scratch != nullptr;
  if (text.Shared) {
    text.Area = share.Scratch;
    const size_t area = share.ScratchSize;
    text.LineRoom = LineRoomFor(run.List.WidestFileName);
    text.PieceCount = std::min(share.Threads * 2, ReportText::MaxPieces);
    text.PieceLines = static_cast<uint32_t>(area / text.LineRoom / text.PieceCount);
    text.NextPiece = text.PieceCount;
    for (uint32_t b = 0; b < list.BlockCount; ++b) text.Cuts[text.PieceCount][b] = 0;
    text.Share = share;
    return;
  }
  StartOrder(run.Order, run.List);
}

bool NextPiece(ReportText& text, RunState& run, Piece& piece) {
  if (!text.Shared) {
    uint32_t slot;
    if (!NextInOrder(run.Order, run.List, slot)) return false;
    const Declaration& entry = DeclarationAt(run.List, slot);
    piece.Text =
        std::string_view(text.Line, ReportLine(text.Line, entry, SourceRecordOf(run.List, entry)));
    piece.EndsLine = true;
    return true;
  }
  if (text.NextPiece == text.PieceCount) {
    if (text.Formatted == text.KeyCount) return false;
    // The round begins where the last ended, and each piece PieceLines later in the order.
    const uint32_t blocks = run.List.BlockCount;
    std::memcpy(text.Cuts[0], text.Cuts[text.PieceCount], blocks * sizeof(uint32_t));
    for (uint32_t i = 0; i < text.PieceCount; ++i) {
      const uint64_t left = text.KeyCount - text.Formatted;
      const uint64_t lines = left < text.PieceLines ? left : text.PieceLines;
      SplitOrder(run.List, text.Cuts[i], lines, text.Cuts[i + 1]);
      text.Formatted += lines;
    }
    ShareOut(text.Share, text.PieceCount, FormatPiece, &text);
    text.NextPiece = 0;
  }
  const uint32_t index = text.NextPiece++;
  piece.Text = std::string_view(
      reinterpret_cast<const char*>(text.Area) + size_t{index} * text.PieceLines * text.LineRoom,
      text.Lengths[index]);
  piece.EndsLine = false;
  return true;
}

// A report opened already is closed as it stands: nothing has been written into it, and a
// failure of the close could only have lost what it never held.
void CloseUnwritten(RunState& run) {
  if (run.ReportFile.Mode == FileMode::Closed) return;
  CloseFile(run.Rt, run.ReportFile);
  TakeResult(run.Rt);
}

[[noreturn]] void Refuse(RunState& run, std::string_view why) {
  CloseUnwritten(run);
  char shown[ReportNameText::Capacity];
  PrintLine(run, ConsoleText::ReportFile, run.Rt.Platform->ShownName(run.ReportName, shown), why);
  PrintLine(run, ConsoleText::Aborted);
  StopProgram(run.Rt, StatusRefused);
}

[[noreturn]] void CouldNotCreate(RunState& run) {
  CloseUnwritten(run);
  StopCouldNotOpen(run, run.ReportName);
}

// Refuses a report that would be File: one of the files the run read, or the console's.
void RefuseIfRead(RunState& run, const FileIdentity& file) {
  if (WasRead(run.Inputs, file)) Refuse(run, ConsoleText::IsASource);
  // A console redirected into the report's file: each would be written over the other.
  Host& host = *run.Rt.Platform;
  FileIdentity console;
  if (host.IsRegularFile(Host::StandardOutputHandle) &&
      host.IdentifyHandle(Host::StandardOutputHandle, console) && SameFile(file, console))
    Refuse(run, ConsoleText::IsTheConsole);
}

}  // namespace

void FixReportName(RunState& run) {
  // Whole: the name of the source with its extension replaced, however long the source's is,
  // unless the run was given a name for it.
  run.ReportName = run.ReportSetting.Empty() ? ReplaceExtension(run.SourceName, "FUN")
                                             : ReportNameText(run.ReportSetting);
}

void WriteReport(RunState& run) {
  Runtime& rt = run.Rt;
  Host& host = *rt.Platform;
  // Decided now, against every file the run read: a source may have come to bear the report's
  // name only while the run went on. First by the name, before anything is opened, so that a
  // FIFO the run read is never opened for writing and waited on.
  FileIdentity file;
  if (host.IdentifyName(run.ReportName, file)) RefuseIfRead(run, file);
  // Then on the file opened, which the name may have come to mean only since: it keeps every
  // byte until it is known to be none of them.
  OpenForWriting(rt, run.ReportFile, run.ReportName);
  if (TakeResult(rt) != 0) CouldNotCreate(run);
  if (host.IdentifyHandle(run.ReportFile.Handle, file)) RefuseIfRead(run, file);
  // A pipe that this process reads as well: the report would come back to it alone, which
  // never reads it, and would wait there for ever once it filled the pipe.
  if (host.ReadInThisProcess(run.ReportFile.Handle)) CouldNotCreate(run);
  EmptyOpenedFile(rt, run.ReportFile);
  if (TakeResult(rt) != 0) CouldNotCreate(run);
  run.ReportCreated = true;

  TextFile& report = run.ReportFile;
  WriteText(rt, report, "  ***** Function/Procedure XREF *****");
  EndLine(rt, report);
  CheckResult(rt);
  WriteChar(rt, report, ' ', 0);
  EndLine(rt, report);
  CheckResult(rt);

  const WorkShare share = ShareForReport(run);
  SortEntries(run.List, share);
  ReportText text;
  StartText(text, run, share);
  // One statement for each piece of text, whichever way it was made: a disk file takes the
  // same bytes in the same blocks either way, so a failure leaves the same file behind and
  // is met at this same check.
  for (Piece piece; NextPiece(text, run, piece);) {
    WriteText(rt, report, piece.Text);
    if (piece.EndsLine)
      EndLine(rt, report);
    else
      EndWrite(rt, report);
    CheckResult(rt);
  }
}
