// Fuzzes the text routines and case folding with any text, delimiter set, width, tab size and
// extension: NthWord against a plain word split, and the length, bound and content rules of
// ExpandTabs, ReplaceExtension, PadRight, PadLeft and LowerCaseText.
//
// Input: [word number] [tab size] [width] [fill] [count, delimiters] [count, extension] text.
// The text may pass 255 bytes: the routines take it cut to 255, as a string value holds it;
// ReplaceExtension takes a file name whole.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/text_model.h"
#include "textutil/case_fold.h"
#include "textutil/char_set.h"
#include "textutil/text_routines.h"

namespace {

std::string Numbered(const char* what, int n) {
  return std::string(what) + " " + std::to_string(n);
}

void CheckNthWord(uint8_t number, std::string_view raw, std::string_view text,
                  std::string_view delimiters) {
  const Str255 word = NthWord(number, raw, MakeCharSet(delimiters));
  const std::string_view got = word.View();
  const std::vector<std::string> words = ModelWords(text, delimiters);
  // Built only when a check fails.
  const auto context = [&] {
    return Numbered("NthWord", number) + " of " + Printable(text) + " under " +
           Printable(delimiters) + " gave " + Printable(got);
  };
  FUZZ_CHECK(got.find_first_of(delimiters) == std::string_view::npos, context());
  FUZZ_CHECK(text.find(got) != std::string_view::npos, context());
  if (number == 0) FUZZ_CHECK(got.empty(), context());
  const std::string expected = number >= 1 && number <= words.size() ? words[number - 1] : "";
  FUZZ_CHECK(got == expected, context() + ", the model gives " + Printable(expected));
}

void CheckExpandTabs(uint8_t tabSize, std::string_view raw, std::string_view text) {
  const Str255 result = ExpandTabs(raw, tabSize);
  const std::string_view got = result.View();
  // Built only when a check fails.
  const auto context = [&] {
    return Numbered("ExpandTabs at tab size", tabSize) + " of " + Printable(text) + " gave " +
           Printable(got);
  };
  FUZZ_CHECK(got.size() <= 255, context());
  if (tabSize == 0) {
    FUZZ_CHECK(got.empty(), context());
    return;
  }
  FUZZ_CHECK(got.find('\t') == std::string_view::npos, context());
  if (text.find('\t') == std::string_view::npos) FUZZ_CHECK(got == text, context());
  if (tabSize == 1) {
    FUZZ_CHECK(got.size() == text.size(), context());
    for (size_t i = 0; i < text.size(); ++i)
      FUZZ_CHECK(got[i] == (text[i] == '\t' ? ' ' : text[i]), context());
  }
  // Expansion only adds spaces and drops a tail: the other characters come in their order.
  std::string visibleText, visibleGot;
  for (char c : text)
    if (c != '\t' && c != ' ') visibleText += c;
  for (char c : got)
    if (c != ' ') visibleGot += c;
  FUZZ_CHECK(visibleText.compare(0, visibleGot.size(), visibleGot) == 0, context());
}

void CheckReplaceExtension(std::string_view name, std::string_view extension) {
  const ReportNameText result = ReplaceExtension(name, extension);
  const std::string_view got = result.View();
  // The part kept: up to and with the last dot when neither a backslash nor a slash follows it
  // anywhere; otherwise the whole name and a new dot. Nothing is cut.
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos &&
                            name.substr(dot + 1).find('\\') == std::string_view::npos &&
                            name.substr(dot + 1).find('/') == std::string_view::npos;
  const std::string stem =
      hasExtension ? std::string(name.substr(0, dot + 1)) : std::string(name) + ".";
  const std::string joined = stem + std::string(extension);
  // Built only when a check fails.
  const auto context = [&] {
    return "ReplaceExtension of " + Printable(name) + " with " + Printable(extension) + " gave " +
           Printable(got);
  };
  // Only an extension longer than any the tool uses can pass the capacity of the result.
  FUZZ_CHECK(got == std::string_view(joined).substr(0, ReportNameText::Capacity),
             context() + ", expected " + Printable(joined));
}

void CheckPadding(std::string_view raw, std::string_view text, unsigned char fill, uint8_t width) {
  const size_t length = text.size() > width ? text.size() : width;
  const size_t added = length - text.size();
  const std::string fills(added, static_cast<char>(fill));
  const std::string spaces(added, ' ');
  // Built only when a check fails.
  const auto context = [&] {
    return Numbered("padding to width", width) + " with " +
           Printable(std::string_view(reinterpret_cast<const char*>(&fill), 1)) + " of " +
           Printable(text);
  };

  const Str255 right = PadRight(raw, fill, width);
  FUZZ_CHECK(right.View().size() == length,
             context() + ": PadRight gave " + Printable(right.View()));
  FUZZ_CHECK(right.View().substr(0, text.size()) == text, context() + ": PadRight lost the text");
  FUZZ_CHECK(right.View().substr(text.size()) == fills, context() + ": PadRight filled wrongly");
  FUZZ_CHECK(PadRight(raw, width).View() == std::string(text) + spaces,
             context() + ": PadRight with spaces");

  const Str255 left = PadLeft(raw, fill, width);
  FUZZ_CHECK(left.View().size() == length, context() + ": PadLeft gave " + Printable(left.View()));
  FUZZ_CHECK(left.View().substr(added) == text, context() + ": PadLeft lost the text");
  FUZZ_CHECK(left.View().substr(0, added) == fills, context() + ": PadLeft filled wrongly");
  FUZZ_CHECK(PadLeft(raw, width).View() == spaces + std::string(text),
             context() + ": PadLeft with spaces");
}

void CheckFolding(std::string_view raw, std::string_view text) {
  const Str255 once = LowerCaseText(raw);
  const Str255 twice = LowerCaseText(once);
  // Built only when a check fails.
  const auto context = [&] {
    return "LowerCaseText of " + Printable(text) + " gave " + Printable(once.View());
  };
  FUZZ_CHECK(once.View().size() == text.size(), context());
  FUZZ_CHECK(twice.View() == once.View(), context() + ", folded again " + Printable(twice.View()));
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char folded = once.At(static_cast<int>(i) + 1);
    FUZZ_CHECK(folded == LowerCaseChar(c), context());
    // Only the 34 capitals change, and each into its own small letter.
    FUZZ_CHECK(folded == ModelFoldChar(c), context() + " at " + std::to_string(i + 1));
    FUZZ_CHECK((folded != c) == ModelIsCapital(c), context());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input{data, size};
  const uint8_t number = input.Take();
  const uint8_t tabSize = input.Take();
  const uint8_t width = input.Take();
  const unsigned char fill = input.Take();
  const std::string_view delimiters = input.TakeCounted();
  const std::string_view extension = input.TakeCounted();
  const std::string_view raw = input.Rest();
  const std::string_view text = raw.substr(0, 255);

  CheckNthWord(number, raw, text, delimiters);
  CheckExpandTabs(tabSize, raw, text);
  CheckReplaceExtension(raw.substr(0, MaxNameLength), extension);
  CheckPadding(raw, text, fill, width);
  CheckFolding(raw, text);
  return 0;
}
