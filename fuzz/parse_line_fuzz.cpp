// Fuzzes the declaration recognizer: any line of up to 133 characters through MayDeclare,
// ParseLine, IsDeclaration and KindLetter, checked against the recognizer's invariants and a plain
// model of the first two words.
//
// Input: the line (its first 133 bytes), then up to 20 bytes of a stale Keyword and up to 20 of
// a stale DeclName, which ParseLine must replace.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/text_model.h"
#include "scanner/recognizer.h"
#include "textutil/case_fold.h"
#include "textutil/text_routines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input{data, size};
  const std::string_view line = input.TakeRun(133);
  ParsedLine parsed;
  parsed.Line = CutTo<133>(line);
  parsed.Keyword = CutTo<20>(input.TakeRun(20));
  parsed.Name = CutTo<20>(input.TakeRun(20));
  // The run driver parses only the lines that this quick look lets through.
  const bool mayDeclare = MayDeclare(parsed.Line);

  ParseLine(parsed);
  const std::string_view got = parsed.Line.View();
  const std::string_view keyword = parsed.Keyword.View();
  // Built only when a check fails.
  const auto context = [&] {
    return "line " + Printable(line) + " gave Line " + Printable(got) + ", Keyword " +
           Printable(keyword) + ", DeclName " + Printable(parsed.Name.View());
  };

  // Tab expansion with tab size 1: the same length, every tab one space, nothing else moved;
  // the same text as the general ExpandTabs gives.
  FUZZ_CHECK(got.size() == line.size(), context());
  FUZZ_CHECK(got.find('\t') == std::string_view::npos, context());
  for (size_t i = 0; i < line.size(); ++i)
    FUZZ_CHECK(got[i] == (line[i] == '\t' ? ' ' : line[i]), context());
  FUZZ_CHECK(ExpandTabs(line, 1).View() == got, context());

  FUZZ_CHECK(keyword.find(' ') == std::string_view::npos, context());
  FUZZ_CHECK(keyword.size() <= 20, context());
  FUZZ_CHECK(LowerCaseText(keyword).View() == keyword, context());

  const ModelDecl model = ModelDeclaration(line);
  FUZZ_CHECK(keyword == model.Keyword,
             context() + "; the model's keyword is " + Printable(model.Keyword));

  const bool declares = IsDeclaration(parsed);
  const bool keywordIsOneOfFour =
      keyword == "function" || keyword == "func" || keyword == "procedure" || keyword == "proc";
  FUZZ_CHECK(declares == keywordIsOneOfFour, context());
  FUZZ_CHECK(declares == model.Declares, context());
  FUZZ_CHECK(mayDeclare || !declares, "MayDeclare passes over a declaration: " + context());
  if (!declares) return 0;

  FUZZ_CHECK(KindLetter(parsed) == (keyword[0] == 'f' ? 'F' : 'P'), context());
  const std::string_view name = parsed.Name.View();
  FUZZ_CHECK(name.find_first_of(std::string_view(" (;:", 4)) == std::string_view::npos, context());
  FUZZ_CHECK(name.size() <= 20, context());
  FUZZ_CHECK(name == model.Name, context() + "; the model's name is " + Printable(model.Name));
  return 0;
}
