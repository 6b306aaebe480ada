// The reading of one source, line by line, as the run's own thread does it and as a reader
// that reads a source or a part of one ahead does it: the same steps and the same checks, so that
// what is read ahead gives exactly what the driver would have got, a failure included.
#pragma once

#include <cstdint>

#include "lang/language.h"
#include "runtime/runtime.h"
#include "scanner/recognizer.h"
#include "scanner/tag_rules.h"

// What makes a line a declaration: the report's first-word rule, or the tags file's rules,
// which for a .prg source take its methods and classes too.
struct LineRules {
  const LeadTable* Leads = &DeclarationLeads;
  bool Tags = false;
  bool Prg = false;
  bool Heads = false;  // each tag carries the head of its line and the line's offset
};
inline LineRules RulesFor(bool tags, bool heads, std::string_view sourceName) {
  LineRules rules;
  if (!tags) return rules;
  rules.Tags = true;
  rules.Heads = heads;
  rules.Prg = IsPrgName(sourceName);
  rules.Leads = rules.Prg ? &PrgTagLeads : &TagLeads;
  return rules;
}

// The reader of a source's language, by its name, where the tag rules read it; Lines for the
// rules of a line.
inline Language ReaderOf(bool tagRules, std::string_view name, Host& host) {
  return tagRules ? LanguageOfName(name, host.WindowsNames()) : Language::Lines;
}

// How the data of a source ended: at their end, at the first line of the next part (AtStop),
// or at a failure, with the place of the check that saw it (the location of its failure line).
struct ScanEnd {
  FailureNumber Failure = 0;
  CheckSite Place{};
  bool AtStop = false;
};

// Reads File to its end, counting each line in FileLines and TotalLines, and calls
// Declared(declaration) for each line that declares something by Rules, at its line number (a
// tag's far text lies in Parsed until the next line). Nothing stops the run
// here: a failure is taken from the runtime and handed back. Going() is asked between lines
// and between buffers of lines that declare nothing: when it says no, the reading is given
// up (a reader whose run is ending). A line that starts at StopAt or later is left unread.
template <typename Declared, typename Going>
ScanEnd ScanLines(Runtime& rt, TextFile& file, const LineRules& rules, ParsedLine& parsed,
                  uint64_t& fileLines, uint64_t& totalLines, Declared&& declared, Going&& going,
                  uint64_t stopAt = UINT64_MAX) {
  const LeadTable& leads = *rules.Leads;
  for (;;) {
    if (!going()) return ScanEnd{};
    // Most lines cannot declare: they are counted where they lie in the read buffer.
    const uint64_t quiet =
        SkipQuietLines(rt, file, leads, decltype(parsed.Line)::Capacity, stopAt);
    fileLines += quiet;
    totalLines += quiet;
    if (FileOffset(file) >= stopAt && rt.PendingResult == 0) {
      // The line that ran up to the next part ended with the data: the file ends here, for
      // the parts after this one too, whatever they read.
      if (DataEndHere(file)) return ScanEnd{};
      return ScanEnd{0, {}, true};
    }
    const bool atEnd = AtEnd(rt, file);
    if (rt.PendingResult != 0) return ScanEnd{TakeResult(rt), CheckSite::SourceEndTest};
    if (atEnd) return ScanEnd{};
    const uint64_t lineStart = FileOffset(file);
    // Where an editor that counts characters puts the line: past the byte-order mark, and only
    // while every byte before it is ASCII, as then each is one character whatever the file's
    // encoding; past the first that is not, the line's number alone says where it is.
    const uint64_t at =
        rules.Heads && lineStart <= file.FirstNonAscii ? lineStart - file.MarkLength : NoLineStart;
    ReadLine(rt, file, parsed.Line);
    if (rt.PendingResult != 0) return ScanEnd{TakeResult(rt), CheckSite::SourceLineRead};
    ++fileLines;
    ++totalLines;
    if (!MayDeclare(parsed.Line, leads)) continue;
    if (rules.Tags) {
      Declaration decl;
      if (ParseTagLine(parsed, rules.Prg, fileLines, decl, rules.Heads, at))
        declared(decl);
      continue;
    }
    ParseLine(parsed);
    if (IsDeclaration(parsed)) declared(DeclarationOf(parsed, fileLines));
  }
}
