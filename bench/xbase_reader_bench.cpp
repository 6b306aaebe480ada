// Measures the xBase and C readers over Harbour's own sources (.prg and .ch through the xBase
// reader, .c through the C reader), read into memory once from the tree that
// TOLVARN_HARBOUR_TREE names (by default /work/harbour), or, with no tree there, over generated
// sources of the same kinds. Each source goes through its reader in 64 KiB blocks, as the tool
// reads them, wanting tags only or tags and references.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "lang/c_reader.h"
#include "lang/xbase_reader.h"

namespace {

// Real changes nothing in how the sources are read; it only picks the label shown beside the
// results.
struct Corpus {
  std::vector<std::string> Xbase;  // .prg and .ch
  std::vector<std::string> C;      // .c
  bool Real = false;
};

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// True only when the tree gave at least one xBase and one C source. On false the corpus may
// already hold sources of one kind, so the caller has to empty it before filling it another way.
bool ReadTree(const std::string& root, Corpus& corpus) {
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) return false;
  std::vector<std::filesystem::path> paths;
  // The walk moves on with increment(error) instead of ++, so a directory that can't be read ends
  // the loop rather than throwing. The paths gathered up to then are still used.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file(error)) paths.push_back(it->path());
  // A directory is walked in no specified order; sorting makes the readers meet the sources in the
  // same order on each run over the same tree.
  std::sort(paths.begin(), paths.end());
  for (const std::filesystem::path& path : paths) {
    const std::string extension = Lower(path.extension().string());
    // The extension is lowered first, so MAIN.PRG counts as .prg. Headers ending in .h go to
    // neither list.
    std::vector<std::string>* into = extension == ".prg" || extension == ".ch" ? &corpus.Xbase
                                     : extension == ".c"                      ? &corpus.C
                                                                              : nullptr;
    if (into == nullptr) continue;
    std::ifstream in(path, std::ios::binary);
    into->emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  corpus.Real = !corpus.Xbase.empty() && !corpus.C.empty();
  return corpus.Real;
}

// Sources like Harbour's: classes and their methods, routines, comments, strings and
// directives; C functions for Harbour with comments and strings.
void Generate(Corpus& corpus) {
  // One seed runs on through all 400 files, so their bodies differ from each other while the whole
  // corpus is the same on every run. An added or removed draw changes all the text generated after
  // it.
  uint32_t seed = 2024;
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int file = 0; file < 400; ++file) {
    std::string prg = "/*\n * A generated source\n */\n\n#include \"hbclass.ch\"\n"
                      "#define LIMIT 100\n\n";
    const std::string cls = "TThing" + std::to_string(file);
    prg += "CREATE CLASS " + cls + " INHERIT TBase\n   VAR nCount INIT 0\n   VAR cName, aItems\n";
    for (int m = 0; m < 8; ++m)
      prg += "   METHOD Step" + std::to_string(m) + "( nArg )\n";
    prg += "ENDCLASS\n\n";
    for (int m = 0; m < 8; ++m) {
      // The semicolon inside this string is plain text, unlike the ones in the snippets below that
      // stand in code.
      prg += "METHOD Step" + std::to_string(m) + "( nArg ) CLASS " + cls + "\n\n"
             "   LOCAL nIndex, cText := \"step; of \" + ::cName\n\n";
      // The number of snippets, 6 to 25, is drawn once in the loop's initializer; drawn in the
      // condition it would change at each turn and use up more of the sequence.
      for (uint32_t line = 0, lines = 6 + next(20); line < lines; ++line) {
        switch (next(6)) {
          case 0:
            prg += "   // keep the count in step with the items\n";
            break;
          case 1:
            prg += "   IF nArg > LIMIT .AND. ! Empty( ::aItems )\n      nArg := LIMIT\n   ENDIF\n";
            break;
          case 2:
            prg += "   FOR nIndex := 1 TO Len( ::aItems )\n      ::nCount += ::aItems[ nIndex ]\n"
                   "   NEXT\n";
            break;
          case 3:
            // Here the brackets lie inside a quoted string, and the semicolon after the call puts
            // a second statement on the same line.
            prg += "   cText += 'and [more] text' + hb_ntos( nArg ) ; ::Refresh()\n";
            break;
          case 4:
            // [none] is a string in xBase's bracket form, whereas the brackets after ::aItems in
            // the FOR snippet are an index. The semicolon at the line's end carries the statement
            // on to the next line.
            prg += "   ::cName := iif( nArg == 0, [none], ;\n      \"some\" )\n";
            break;
          default:
            prg += "\n";
            break;
        }
      }
      prg += "\n   RETURN Self\n\n";
    }
    prg += "STATIC FUNCTION Helper" + std::to_string(file) + "( x )\n   RETURN x * 2\n";
    corpus.Xbase.push_back(prg);

    std::string c = "/* A generated source */\n\n#include \"hbapi.h\"\n\n";
    for (int f = 0; f < 12; ++f) {
      // The function's name is the argument of a macro rather than a plain C declarator. File and
      // function number both go into it, as in FUNC12_3, so no two are alike.
      c += "/* Returns the item's length, or -1 */\nHB_FUNC( FUNC" + std::to_string(file) + "_" +
           std::to_string(f) + " )\n{\n   PHB_ITEM pItem = hb_param( 1, HB_IT_ANY );\n\n"
           "   if( pItem && HB_IS_STRING( pItem ) ) // a string\n"
           "      hb_retns( hb_itemGetCLen( pItem ) );\n   else\n"
           "      hb_errRT_BASE( EG_ARG, 3012, \"not a string\", HB_ERR_FUNCNAME, 1, "
           "hb_paramError( 1 ) );\n}\n\n";
    }
    corpus.C.push_back(c);
  }
}

const Corpus& TheCorpus() {
  // Loaded or generated once, on the first call. The benchmarks ask for the corpus before their
  // timed loops, so that work is not measured.
  static const Corpus corpus = [] {
    Corpus c;
    const char* tree = std::getenv("TOLVARN_HARBOUR_TREE");
    // A variable that is set but empty counts as unset and gives the default path.
    if (!ReadTree(tree != nullptr && *tree != '\0' ? tree : "/work/harbour", c)) {
      // Drops whatever a partly successful ReadTree left behind, so that real and generated
      // sources never mix under one label.
      c = Corpus{};
      Generate(c);
    }
    return c;
  }();
  return corpus;
}

size_t BytesOf(const std::vector<std::string>& sources) {
  size_t bytes = 0;
  for (const std::string& source : sources) bytes += source.size();
  return bytes;
}

constexpr size_t Block = 64 * 1024;

void Count(void* context, const Found&) { ++*static_cast<uint64_t*>(context); }

// Reader is named by the caller and the three function types are deduced. The tags and references
// runs of one language therefore share an instantiation, and with it the static reader, which is
// why each source begins with start.
template <typename Reader, typename Start, typename Read, typename End>
void Run(benchmark::State& state, const std::vector<std::string>& sources, bool references,
         Start start, Read read, End end) {
  static Reader reader;
  uint64_t found = 0;
  ReaderSink sink;
  sink.Tag = Count;
  // A null Reference is how a run asks for tags only; otherwise references raise the same counter
  // as tags.
  sink.Reference = references ? Count : nullptr;
  sink.Context = &found;
  for (auto _ : state) {
    for (const std::string& source : sources) {
      start(reader, sink);
      // The last block takes what is left: 100000 bytes go in as 65536 and 34464. An empty source
      // is started and ended with no read between.
      for (size_t at = 0; at < source.size(); at += Block)
        read(reader, source.data() + at, std::min(Block, source.size() - at));
      end(reader);
    }
    benchmark::DoNotOptimize(found);
  }
  // Each pass reads every source whole, so passes times the corpus size is the total. Leaving a
  // source out of the loop would make this overstate the speed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BytesOf(sources)));
  state.counters["found/pass"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
  state.SetLabel(TheCorpus().Real ? "Harbour's sources" : "generated sources");
}

void BM_XbaseTags(benchmark::State& state) {
  Run<XbaseReader>(state, TheCorpus().Xbase, false, StartXbase, ReadXbase, EndXbase);
}
void BM_XbaseReferences(benchmark::State& state) {
  Run<XbaseReader>(state, TheCorpus().Xbase, true, StartXbase, ReadXbase, EndXbase);
}
void BM_CTags(benchmark::State& state) {
  Run<CReader>(state, TheCorpus().C, false, StartC, ReadC, EndC);
}
void BM_CReferences(benchmark::State& state) {
  Run<CReader>(state, TheCorpus().C, true, StartC, ReadC, EndC);
}

// The floor under every reader: the line track alone counting the same sources' lines.
void BM_LinesOnly(benchmark::State& state) {
  static LineTrack track;
  const std::vector<std::string>& sources = TheCorpus().Xbase;
  uint64_t lines = 0;
  for (auto _ : state) {
    for (const std::string& source : sources) {
      // A fresh track for each source, because LinesOf is added up per source below; without the
      // reset, earlier lines could be counted again.
      track = LineTrack{};
      for (size_t at = 0; at < source.size(); at += Block) {
        // Nothing looks at the bytes between the two calls, so the time is the track's own. The
        // blocks are cut as in Run, which keeps the figures comparable with the xBase ones over
        // the same sources.
        BeginBlock(track, source.data() + at, std::min(Block, source.size() - at));
        EndBlock(track);
      }
      lines += LinesOf(track);
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BytesOf(sources)));
  state.SetLabel(TheCorpus().Real ? "Harbour's .prg and .ch" : "generated sources");
}

// Benchmarks run in the order they are registered, so the floor is reported above the readers it
// is compared with.
BENCHMARK(BM_LinesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseReferences)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CTags)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CReferences)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
