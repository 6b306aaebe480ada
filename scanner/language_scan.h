// The reading of a source by its language's reader (lang/source_reader.h), as the run's own
// thread and a reader that reads ahead both do it: the file taken a block at a time, each tag
// the reader finds made a declaration at its line, with the counts as they stood there, so that
// what is read ahead gives exactly what the driver would have got, a failure included.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "lang/source_reader.h"
#include "runtime/runtime.h"
#include "scanner/declaration.h"
#include "scanner/source_scan.h"

// Room for a tag's far text: a name and a scope of up to 4,096 bytes each, and its line's head.
struct TagText {
  static constexpr size_t MaxPart = 4096;
  char Chars[2 * MaxPart + MaxHead];
};

// The declaration of a tag at its line, counted from Base: the name inline when it fits and
// nothing else goes with it, else far text in Text. With Heads, the head of its line and its
// offset go with it, the offset only where every byte before the line is ASCII (past a
// byte-order mark of MarkLength bytes, which an editor does not count): FirstNonAscii is the
// file's first other byte. False for a tag whose name or scope is too long to keep.
inline bool DeclarationOfTag(const Found& tag, Language language, uint64_t base, bool heads,
                             uint64_t firstNonAscii, unsigned markLength, TagText& text,
                             Declaration& decl) {
  if (tag.Name.empty() || tag.Name.size() > TagText::MaxPart || tag.Scope.size() > TagText::MaxPart)
    return false;
  decl = Declaration{};
  decl.Kind = tag.Kind;
  decl.Flags = static_cast<unsigned char>((tag.FileScope ? FileScope : 0) |
                                          (tag.ScopeIs == ScopeKind::Enum ? EnumScope : 0) |
                                          static_cast<unsigned>(tag.InC ? Language::C : language)
                                              << LanguageShift);
  SetLine(decl, base + tag.Line);
  if (!heads && tag.Scope.empty() && tag.Name.size() <= DeclName::Capacity) {
    decl.Name = CutTo<DeclName::Capacity>(tag.Name);
    return true;
  }
  char* p = text.Chars;
  std::memcpy(p, tag.Name.data(), tag.Name.size());
  p += tag.Name.size();
  if (!tag.Scope.empty()) {  // an empty view may hold no address at all
    std::memcpy(p, tag.Scope.data(), tag.Scope.size());
    p += tag.Scope.size();
  }
  const std::string_view head = heads ? tag.Head : std::string_view();
  if (!head.empty()) std::memcpy(p, head.data(), head.size());
  const uint64_t lineStart =
      !heads ? 0 : tag.LineStart + markLength <= firstNonAscii ? tag.LineStart : NoLineStart;
  SetFarText(decl, text.Chars, tag.Name.size(), tag.Scope.size(), head.size(), lineStart);
  return true;
}

// Reads File to its end with Reader in Language, counting its lines in FileLines and
// TotalLines, and calls Declared(declaration) for each tag, at its line, the counts as they
// stood there. Going() is asked between blocks: when it says no, the reading is given up.
// Nothing stops the run here: a failure is taken from the runtime and handed back.
template <typename Declared, typename Going>
ScanEnd ScanWithReader(Runtime& rt, TextFile& file, SourceReader& reader, Language language,
                       bool heads, TagText& text, uint64_t& fileLines, uint64_t& totalLines,
                       Declared&& declared, Going&& going) {
  using Keeper = std::remove_reference_t<Declared>;
  struct Sink {
    Keeper* Keep;
    const TextFile* File;
    TagText* Text;
    uint64_t FileBase, TotalBase;
    uint64_t* FileLines;
    uint64_t* TotalLines;
    Language Lang;
    bool Heads;
    static void OnTag(void* context, const Found& tag) {
      Sink& sink = *static_cast<Sink*>(context);
      Declaration decl;
      if (!DeclarationOfTag(tag, sink.Lang, sink.FileBase, sink.Heads, sink.File->FirstNonAscii,
                            sink.File->MarkLength, *sink.Text, decl))
        return;
      *sink.FileLines = sink.FileBase + tag.Line;
      *sink.TotalLines = sink.TotalBase + tag.Line;
      (*sink.Keep)(decl);
    }
  };
  Sink sink{&declared,  &file,       &text,    fileLines, totalLines,
            &fileLines, &totalLines, language, heads};
  ReaderSink events;
  events.Tag = Sink::OnTag;
  events.Context = &sink;
  StartReading(reader, language, events);
  ScanEnd end;
  for (const char* data = nullptr; going();) {
    size_t size = 0;
    if (!TakeBlock(rt, file, data, size)) {
      if (rt.PendingResult != 0) end = ScanEnd{TakeResult(rt), CheckSite::SourceLineRead};
      break;
    }
    ReadBlock(reader, data, size);
  }
  EndReading(reader);
  fileLines = sink.FileBase + LinesRead(reader);
  totalLines = sink.TotalBase + LinesRead(reader);
  return end;
}
