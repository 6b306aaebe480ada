// Measures the Pascal reader over the Free Pascal sources when they are installed
// (/usr/share/fpcsrc/3.2.2), read into memory once, or else over generated units of the same
// shape: tags only, as the tags modes read, and with references, as an editor's index reads.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lang/pascal_reader.h"

namespace {

const char* const kTree = "/usr/share/fpcsrc/3.2.2";

// Only ASCII capitals are folded, by adding 32, so UNIT.PAS is taken as .pas while other bytes
// stay as they are. Only the last extension counts: a name like unit.pas.bak gives .bak and is
// passed over.
bool IsPascalName(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == ".pas" || extension == ".pp" || extension == ".inc" ||
         extension == ".lpr" || extension == ".dpr";
}

// A unit of the usual shape: a class with members in its interface, the methods' bodies in
// its implementation, most of the bytes statements.
std::string GeneratedUnit(uint32_t seed) {
  // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The result is drawn from
  // the upper half, because the low bits of such a generator repeat after short periods. Each call
  // changes the seed parameter itself.
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  // The seed still holds the caller's argument here, as next has not run yet, so seeds 1 to 400
  // give unit names Generated1 to Generated400, all distinct. Moving a draw above this line would
  // change the names.
  std::string text = "unit Generated" + std::to_string(seed) + ";\n\ninterface\n\nuses SysUtils;\n\ntype\n";
  text += "  TShape = (shCircle, shSquare, shTriangle);\n  TWidget = class(TObject)\n  private\n";
  for (int i = 0; i < 12; ++i) text += "    FField" + std::to_string(i) + ": Integer;\n";
  text += "  public\n";
  for (int i = 0; i < 12; ++i)
    text += "    procedure Method" + std::to_string(i) + "(const AValue: Integer); virtual;\n";
  text += "    property Count: Integer read FField0 write FField0;\n  end;\n\nimplementation\n\n";
  for (int i = 0; i < 12; ++i) {
    text += "{ Method" + std::to_string(i) + " updates the widget's fields. }\n";
    text += "procedure TWidget.Method" + std::to_string(i) + "(const AValue: Integer);\nvar\n"
            "  I, Total: Integer;\nbegin\n  Total := 0;\n";
    // Drawn once per method: 20 to 59 snippets, each adding one to five lines of body text.
    const uint32_t lines = 20 + next(40);
    for (uint32_t line = 0; line < lines; ++line) {
      // The snippets nest begin, try and case, each with its own end, so the end that closes a
      // method is rarely the first in its body. Others put a string, a comment across two lines
      // and '''' (one quote, written doubled) in the way.
      switch (next(6)) {
        case 0: text += "  for I := 0 to AValue - 1 do\n    Inc(Total, FField1 * I);\n"; break;
        case 1: text += "  if Total > $FF then\n  begin\n    FField2 := Total div 2;\n  end;\n"; break;
        case 2: text += "  WriteLn('Total: ', Total, ' items'); // progress\n"; break;
        case 3: text += "  try\n    Total := StrToInt('12');\n  except\n    on E: Exception do Total := 0;\n  end;\n"; break;
        case 4: text += "  case Total of\n    0: FField3 := 1;\n  else\n    FField3 := 2;\n  end;\n"; break;
        default: text += "  (* a comment across\n     two lines *) Total := Total + Ord('''');\n"; break;
      }
    }
    text += "end;\n\n";
  }
  return text + "end.\n";
}

const std::vector<std::string>& Sources() {
  // Filled on the first call and kept for the whole program, so both benchmarks read the same
  // texts. ReadAll calls this before its timed loop, which keeps the loading out of the
  // measurement.
  static const std::vector<std::string> sources = [] {
    std::vector<std::string> texts;
    std::error_code error;
    if (std::filesystem::is_directory(kTree, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(kTree, error)) {
        if (!entry.is_regular_file() || !IsPascalName(entry.path())) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
    }
    // Reached when the tree is absent, and also when it is there but holds no Pascal file.
    if (texts.empty())
      for (uint32_t seed = 1; seed <= 400; ++seed) texts.push_back(GeneratedUnit(seed));
    return texts;
  }();
  return sources;
}

void CountTag(void* context, const Found&) { ++*static_cast<uint64_t*>(context); }

void ReadAll(benchmark::State& state, bool references) {
  const std::vector<std::string>& sources = Sources();
  static PascalReader reader;
  uint64_t found = 0;
  ReaderSink sink;
  sink.Tag = CountTag;
  // With references wanted, both callbacks add to the same counter, so "found" is then tags and
  // references together.
  sink.Reference = references ? CountTag : nullptr;
  sink.Context = &found;
  size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& source : sources) {
      // Each source gets its own start and end around its blocks, since the one static reader
      // serves them all. A source of 150000 bytes goes in as 65536, 65536 and 18928; an empty one
      // gets no block at all.
      StartPascal(reader, sink);
      // Blocks of 64 KiB, as the tool reads a source.
      for (size_t at = 0; at < source.size(); at += 65536)
        ReadPascal(reader, source.data() + at, std::min<size_t>(65536, source.size() - at));
      EndPascal(reader);
      bytes += source.size();
    }
  }
  benchmark::DoNotOptimize(found);
  // The total over all passes, as the library divides it by the measured time itself; found, in
  // contrast, is divided by the passes below.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["found"] = benchmark::Counter(static_cast<double>(found) /
                                               static_cast<double>(state.iterations()));
}

void BM_PascalTags(benchmark::State& state) { ReadAll(state, false); }
void BM_PascalTagsAndReferences(benchmark::State& state) { ReadAll(state, true); }

BENCHMARK(BM_PascalTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PascalTagsAndReferences)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
