#include "gtags/answer.h"

#include <algorithm>
#include <cstring>

#include "textutil/decimal.h"

namespace {

// The most of a definition's line that Global is given to show.
constexpr size_t MaxImage = 4096;

void PutNumber(std::string& out, uint64_t number) {
  char digits[MaxDecimalDigits];
  out.append(digits, PutDecimal(digits, number));
}

// "R NAME LINE PATH", in xBase and Pascal the name as the tree spells its definitions: Global
// files a reference by its name and line, and reads the line from the source when it shows it.
void OnReference(void* context, const Found& reference) {
  Answerer& answerer = *static_cast<Answerer*>(context);
  std::string& out = *answerer.Text;
  out += "R ";
  out += answerer.Respell ? SpellingOf(*answerer.Names, reference.Name) : reference.Name;
  out += ' ';
  PutNumber(out, reference.Line);
  out += ' ';
  out += answerer.Path;
  out += '\n';
}

void OnTag(void* context, const Found& tag) {
  Answerer& answerer = *static_cast<Answerer*>(context);
  Definition definition;
  definition.NameAt = answerer.DefinitionNames.size();
  definition.NameSize = tag.Name.size();
  definition.Line = tag.Line;
  definition.LineStart = tag.LineStart;
  answerer.DefinitionNames.insert(answerer.DefinitionNames.end(), tag.Name.begin(), tag.Name.end());
  answerer.Definitions.push_back(definition);
}

void PutDefinition(Answerer& answerer, const Definition& definition, std::string_view line) {
  std::string& out = *answerer.Text;
  out += "D ";
  out.append(answerer.DefinitionNames.data() + definition.NameAt, definition.NameSize);
  out += ' ';
  PutNumber(out, definition.Line);
  out += ' ';
  out += answerer.Path;
  out += ' ';
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  out += line;
  out += '\n';
}

// "D NAME LINE PATH IMAGE", IMAGE the definition's whole line (its first MaxImage bytes),
// which Global keeps and shows: the source is read again, from each line's start to its end.
void PutDefinitions(Answerer& answerer) {
  std::vector<Definition>& definitions = answerer.Definitions;
  std::stable_sort(definitions.begin(), definitions.end(),
                   [](const Definition& a, const Definition& b) { return a.LineStart < b.LineStart; });
  Runtime& rt = answerer.Rt;
  char image[MaxImage];
  size_t imageSize = 0;
  uint64_t imageStart = UINT64_MAX;  // the start of the line the image holds
  bool imageDone = true;
  size_t next = 0;  // the next definition to answer
  uint64_t at = 0;  // the source's offset of the block's first byte
  OpenForReading(rt, answerer.Source, answerer.Path);
  const bool opened = TakeResult(rt) == 0;
  for (const char* data = nullptr; opened && next < definitions.size();) {
    size_t size = 0;
    if (!TakeBlock(rt, answerer.Source, data, size)) break;
    while (next < definitions.size()) {
      const Definition& definition = definitions[next];
      if (definition.LineStart != imageStart) {
        if (definition.LineStart >= at + size) break;  // its line begins in a later block
        imageStart = definition.LineStart;
        imageSize = 0;
        imageDone = false;
      }
      if (!imageDone) {
        const size_t from = imageStart < at ? 0 : static_cast<size_t>(imageStart - at);
        const char* end = static_cast<const char*>(std::memchr(data + from, '\n', size - from));
        const size_t length = (end == nullptr ? size : static_cast<size_t>(end - data)) - from;
        const size_t taken = std::min(length, MaxImage - imageSize);
        std::memcpy(image + imageSize, data + from, taken);
        imageSize += taken;
        if (end == nullptr && imageSize < MaxImage) break;  // the line goes on in the next block
        imageDone = true;
      }
      PutDefinition(answerer, definition, std::string_view(image, imageSize));
      ++next;
    }
    at += size;
  }
  if (opened) {
    CloseFile(rt, answerer.Source);
    TakeResult(rt);
  }
  // A source that changed since it was read: what is left of its lines, or nothing.
  for (; next < definitions.size(); ++next)
    PutDefinition(answerer, definitions[next],
                  definitions[next].LineStart == imageStart ? std::string_view(image, imageSize)
                                                            : std::string_view());
}

}  // namespace

void StartAnswerer(Answerer& answerer, Host& host, const Spellings& names) {
  answerer.Rt.Platform = &host;
  answerer.Names = &names;
}

void AnswerSource(Answerer& answerer, std::string_view path, std::string& text) {
  text.clear();
  answerer.Text = &text;
  const Language language = LanguageOfName(path, answerer.Rt.Platform->WindowsNames());
  if (language == Language::Lines) return;
  Runtime& rt = answerer.Rt;
  OpenForReading(rt, answerer.Source, path);
  if (TakeResult(rt) != 0) return;
  answerer.Path = path;
  answerer.Respell = language != Language::C;  // C tells letter case apart
  answerer.Definitions.clear();
  answerer.DefinitionNames.clear();
  ReaderSink sink;
  sink.Tag = OnTag;
  sink.Reference = OnReference;
  sink.Context = &answerer;
  StartReading(answerer.Reader, language, sink);
  bool first = true;
  for (const char* data = nullptr;;) {
    size_t size = 0;
    if (!TakeBlock(rt, answerer.Source, data, size)) break;
    // A file that holds a NUL byte in its start is no source text: it has nothing to say.
    if (first && std::memchr(data, '\0', size) != nullptr) {
      text.clear();
      break;
    }
    first = false;
    ReadBlock(answerer.Reader, data, size);
  }
  EndReading(answerer.Reader);
  TakeResult(rt);
  CloseFile(rt, answerer.Source);
  TakeResult(rt);
  if (first) answerer.Definitions.clear();
  if (!answerer.Definitions.empty()) PutDefinitions(answerer);
}
