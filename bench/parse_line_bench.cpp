// Measures the recognizer over a fixed mix of source lines like those of real Clipper and
// Pascal programs: about 7 in 100 declare something, the rest are code, comments and blanks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "scanner/recognizer.h"

namespace {

const char* const kDeclarations[] = {
    "FUNCTION Main(cArg)",
    "\tPROCEDURE Init",
    "procedure Foo;",
    "Func  Bar ( x )",
    "function Max(A, B: Integer): Integer;",
    "PROC ShowScreenAndWaitForKey",
    "  procedure TCustomerList.LoadFromFile(const FileName: string);",
};

const char* const kOtherLines[] = {
    "",
    "RETURN NIL",
    "end;",
    "   x := x + 1;",
    "\tLOCAL cName := \"\", nCount := 0",
    "\t\tIF nCount > 0 .AND. !EOF()",
    "\t\t\t? \"Total:\", nTotal PICTURE \"999,999.99\"",
    "    for I := 1 to Count do",
    "      WriteLn(Output, Items[I]^.Name);",
    "* function list follows",
    "STATIC FUNCTION Tidy()",
    "// PROCEDURE commented out",
    "  begin",
    "\tUSE Customer INDEX CustName NEW",
    "    {$I-} Reset(F); {$I+}",
};

std::string Exactly133(std::string text) {
  text.resize(133, '-');
  return text;
}

// Lines picked by a generator with a fixed seed: the same mix on every run, with no short
// period for the branch predictor to learn.
std::vector<BoundedString<133>> MakeLines(size_t count) {
  const std::string longLines[] = {
      Exactly133("* " + std::string(60, '=') + " Customer maintenance " + std::string(60, '=')),
      Exactly133("\t\tREPLACE Customer->Name WITH cName, Customer->Addr WITH cAddr, "
                 "Customer->City WITH cCity, Customer->Zip WITH cZip, Customer->Tel WITH cTel"),
      Exactly133("FUNCTION FormatCustomerAddressLine(cName, cAddr, cCity, cZip, cCountry, "
                 "lUpper, nWidth) // builds one line of the mailing label"),
  };
  std::vector<BoundedString<133>> lines;
  lines.reserve(count);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (size_t i = 0; i < count; ++i) {
    const uint32_t pick = next(100);
    if (pick < 6) {
      lines.push_back(CutTo<133>(kDeclarations[next(std::size(kDeclarations))]));
    } else if (pick < 10) {
      lines.push_back(CutTo<133>(longLines[next(std::size(longLines))]));  // one in three declares
    } else {
      lines.push_back(CutTo<133>(kOtherLines[next(std::size(kOtherLines))]));
    }
  }
  return lines;
}

constexpr size_t kLineCount = 4096;  // a power of two, so the walk wraps with a mask

void BM_ParseLine(benchmark::State& state) {
  const std::vector<BoundedString<133>> lines = MakeLines(kLineCount);
  size_t declarations = 0;
  for (const auto& line : lines) {
    ParsedLine parsed;
    parsed.Line = line;
    ParseLine(parsed);
    declarations += IsDeclaration(parsed);
  }
  state.counters["declarations%"] = 100.0 * static_cast<double>(declarations) /
                                    static_cast<double>(lines.size());

  ParsedLine parsed;
  size_t i = 0;
  for (auto _ : state) {
    parsed.Line = lines[i];  // the line as read, as the driver hands it over
    ParseLine(parsed);
    benchmark::DoNotOptimize(parsed);
    i = (i + 1) & (kLineCount - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ParseLine);

}  // namespace

BENCHMARK_MAIN();
