// The tags file read by the programs that read tags files: vim jumps with ":tag NAME" to the
// file and line of the tag, finds every tag of a name by its binary search, with letter case
// ignored too, and never finds the file unsorted (E432); universal-ctags' readtags finds every
// tag of a name by its binary search, with -i too. On a tree made here in the shape of Harbour's
// sources, and on Debian's Free Pascal sources when they are installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/run_tool.h"

namespace {

bool Have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

struct Tag {
  std::string Name, File;
  int Line = 0;
  char Kind = 0;
};

std::vector<Tag> ReadTags(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<Tag> tags;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("!_TAG_", 0) == 0) continue;
    Tag tag;
    const size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find(";\"\t", b + 1);
    tag.Name = line.substr(0, a);
    tag.File = line.substr(a + 1, b - a - 1);
    tag.Line = std::stoi(line.substr(b + 1, c - b - 1));
    tag.Kind = line[c + 3];
    tags.push_back(tag);
  }
  return tags;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

// Names to look up: PerKind of every kind, names that one tag alone has, names many tags share,
// and a spread of Spread over the whole file.
std::vector<std::string> Sample(const std::vector<Tag>& tags, int perKind = 6, size_t spread = 60) {
  std::map<std::string, int> count;
  for (const Tag& tag : tags) ++count[tag.Name];
  std::set<std::string> chosen;
  std::map<char, int> kinds;
  for (const Tag& tag : tags)
    if (kinds[tag.Kind]++ < perKind) chosen.insert(tag.Name);
  for (size_t i = 0; i < tags.size(); i += std::max<size_t>(1, tags.size() / spread))
    chosen.insert(tags[i].Name);
  int shared = 0;
  for (const auto& [name, n] : count)
    if (n > 3 && shared++ < 5) chosen.insert(name);
  chosen.insert(tags.front().Name);
  chosen.insert(tags.back().Name);
  return std::vector<std::string>(chosen.begin(), chosen.end());
}

// Runs vim on Tags for each name: where ":tag" jumps for a name of one tag, how many tags
// taglist() finds, and with 'ignorecase' how many for the name in small letters; and every
// error message.
std::vector<std::string> AskVim(const std::string& dir, const std::string& tags,
                                const std::vector<std::string>& names) {
  const std::string script = dir + "/ask.vim", out = dir + "/vim.out", list = dir + "/names";
  {
    std::ofstream names_out(list);
    for (const std::string& name : names) names_out << name << "\n";
    std::ofstream s(script);
    s << "set nocompatible\nset tags=" << tags << "\nset tagbsearch\n"
      << "let out = []\n"
      << "for name in readfile('" << list << "')\n"
      << "  let v:errmsg = ''\n"
      // A name of word characters as a plain pattern, which vim looks up by a binary search
      // of the sorted file; an operator's ("**", "<>") very nomagic, which makes it no pattern
      // but makes vim read the whole file.
      << "  let plain = name =~# '^\\w\\+$'\n"
      << "  let found = len(taglist(plain ? '^' . name . '$' : '\\V\\^' . escape(name, '\\') . '\\$'))\n"
      << "  let at = ''\n"
      << "  if found == 1\n"
      << "    try\n"
      << "      execute 'silent tag ' . name\n"
      << "      let at = expand('%:p') . ':' . line('.')\n"
      << "    catch\n"
      << "      let at = v:exception\n"
      << "    endtry\n"
      << "  endif\n"
      << "  set ignorecase\n"
      << "  let low = tolower(name)\n"
      << "  let folded = len(taglist(plain ? '^' . low . '$' : '\\V\\^' . escape(low, '\\') . '\\$'))\n"
      << "  set noignorecase\n"
      << "  call add(out, name . \"\\t\" . found . \"\\t\" . folded . \"\\t\" . at . \"\\t\" . v:errmsg)\n"
      << "endfor\n"
      << "call writefile(out, '" << out << "')\n"
      << "qa!\n";
  }
  const std::string command = "cd '" + dir + "' && timeout 300 vim -N -u NONE -i NONE -n -es -S '" +
                              script + "' </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Split(const std::string& line, char by) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, by);) parts.push_back(part);
  if (!line.empty() && line.back() == by) parts.push_back("");
  return parts;
}

// What readtags finds for Name, with -i or not: "name file line" lines.
std::multiset<std::string> AskReadtags(const std::string& dir, const std::string& tags,
                                       const std::string& name, bool fold) {
  const std::string out = dir + "/readtags.out";
  const std::string command = "cd '" + dir + "' && readtags " + (fold ? "-i " : "") + "-t '" +
                              tags + "' - '" + name + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::multiset<std::string> found;
  for (std::string line; std::getline(in, line);) found.insert(line);
  return found;
}

// The whole check on the tags file Tags (absolute) of a tree at Dir.
void CheckClients(const std::string& dir, const std::string& tagsPath) {
  const std::vector<Tag> tags = ReadTags(tagsPath);
  ASSERT_GT(tags.size(), 100u);
  const std::vector<std::string> names = Sample(tags);
  std::map<std::string, std::vector<const Tag*>> byName, byFolded;
  for (const Tag& tag : tags) {
    byName[tag.Name].push_back(&tag);
    byFolded[Lower(tag.Name)].push_back(&tag);
  }
  const std::string tagsDir = tagsPath.substr(0, tagsPath.rfind('/'));
  const std::vector<std::string> answers = AskVim(dir, tagsPath, names);
  ASSERT_EQ(answers.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE("vim, " + names[i]);
    const std::vector<std::string> parts = Split(answers[i], '\t');
    ASSERT_EQ(parts.size(), 5u) << answers[i];
    const std::vector<const Tag*>& same = byName[names[i]];
    EXPECT_EQ(std::stoul(parts[1]), same.size());
    EXPECT_EQ(std::stoul(parts[2]), byFolded[Lower(names[i])].size());
    EXPECT_EQ(parts[4], "") << "an error message";
    if (same.size() == 1) {
      std::string file = same[0]->File;
      if (file.rfind("./", 0) == 0) file = file.substr(2);
      const std::string where =
          (file[0] == '/' ? file : tagsDir + "/" + file) + ":" + std::to_string(same[0]->Line);
      char real[4096];
      ASSERT_NE(parts[3].rfind(':'), std::string::npos) << "no jump: " << parts[3];
      const std::string jumped = parts[3].substr(0, parts[3].rfind(':'));
      const std::string wanted = where.substr(0, where.rfind(':'));
      ASSERT_NE(::realpath(wanted.c_str(), real), nullptr) << wanted;
      EXPECT_EQ(jumped + parts[3].substr(parts[3].rfind(':')),
                std::string(real) + where.substr(where.rfind(':')));
    }
  }
  for (const std::string& name : names) {
    SCOPED_TRACE("readtags, " + name);
    std::multiset<std::string> exact, folded;
    for (const Tag* tag : byName[name])
      exact.insert(tag->Name + "\t" + tag->File + "\t" + std::to_string(tag->Line));
    for (const Tag* tag : byFolded[Lower(name)])
      folded.insert(tag->Name + "\t" + tag->File + "\t" + std::to_string(tag->Line));
    EXPECT_EQ(AskReadtags(dir, tagsPath, name, false), exact);
    EXPECT_EQ(AskReadtags(dir, tagsPath, Lower(name), true), folded);
  }
}

// Runs Emacs in batch on the TAGS file at TagsPath for each name: how many definitions xref
// finds for it ("name\tcount\tN"), and where the first 40 of them land (their file and the line
// Emacs finds them on, "name\tfile\tline"): visiting them all would visit thousands of files for
// a name that thousands of tags share.
std::vector<std::string> AskEmacs(const std::string& dir, const std::string& tagsPath,
                                  const std::vector<std::string>& names) {
  const std::string script = dir + "/ask.el", out = dir + "/emacs.out", list = dir + "/names";
  {
    std::ofstream names_out(list);
    for (const std::string& name : names) names_out << name << "\n";
    std::ofstream s(script);
    s << "(require 'etags)\n(require 'xref)\n"
      << "(setq tags-revert-without-query t tags-case-fold-search nil large-file-warning-threshold nil)\n"
      // Not the first thousand alone: every tag of a name that thousands share.
      << "(setq etags--xref-limit 1000000)\n"
      << "(visit-tags-table \"" << tagsPath << "\")\n"
      << "(let ((names (with-temp-buffer (insert-file-contents \"" << list << "\")\n"
      << "               (split-string (buffer-string) \"\\n\" t)))\n"
      << "      (lines nil))\n"
      << "  (dolist (name names)\n"
      << "    (let ((items (etags--xref-find-definitions name)))\n"
      << "      (push (format \"%s\\tcount\\t%d\" name (length items)) lines)\n"
      << "      (dolist (item (seq-take items 40))\n"
      << "        (let ((marker (xref-location-marker (xref-item-location item))))\n"
      << "          (with-current-buffer (marker-buffer marker)\n"
      << "            (push (format \"%s\\t%s\\t%d\" name (file-truename (buffer-file-name))\n"
      << "                          (line-number-at-pos marker)) lines))))))\n"
      << "  (with-temp-file \"" << out << "\" (insert (mapconcat #'identity (nreverse lines) \"\\n\") \"\\n\")))\n";
  }
  const std::string command = "cd '" + dir + "' && timeout 600 emacs -Q --batch -l '" + script +
                              "' </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The TAGS file at TagsPath against the tags file of the same run at ViPath: for each of the
// sampled names, Emacs finds as many tags as the tags file has, and each it lands on is one of
// them, on its source's right line.
void CheckEmacs(const std::string& dir, const std::string& viPath, const std::string& tagsPath) {
  const std::vector<Tag> tags = ReadTags(viPath);
  ASSERT_GT(tags.size(), 50u);
  // Fewer than vim's: Emacs reads the whole TAGS file again for each name.
  const std::vector<std::string> names = Sample(tags, 2, 12);
  const std::string viDir = viPath.substr(0, viPath.rfind('/'));
  std::set<std::string> expected;
  std::map<std::string, size_t> counts;
  for (const Tag& tag : tags) {
    if (!std::binary_search(names.begin(), names.end(), tag.Name)) continue;
    const std::string file = tag.File[0] == '/' ? tag.File : viDir + "/" + tag.File;
    char real[4096];
    ASSERT_NE(::realpath(file.c_str(), real), nullptr) << file;
    expected.insert(tag.Name + "\t" + real + "\t" + std::to_string(tag.Line));
    ++counts[tag.Name];
  }
  const std::vector<std::string> answers = AskEmacs(dir, tagsPath, names);
  size_t landed = 0, counted = 0;
  for (const std::string& answer : answers) {
    const std::vector<std::string> parts = Split(answer, '\t');
    ASSERT_EQ(parts.size(), 3u) << answer;
    if (parts[1] == "count") {
      EXPECT_EQ(std::stoul(parts[2]), counts[parts[0]]) << "the tags of " << parts[0];
      ++counted;
    } else {
      EXPECT_TRUE(expected.count(answer)) << "Emacs landed on " << answer;
      ++landed;
    }
  }
  EXPECT_EQ(counted, names.size());
  EXPECT_GE(landed, names.size());
}

// A name a user looks up, and where its tag must take them among the matches: File (relative to
// Tree) at the first line holding Text. With From, the user stands on a use of the name, in
// that file on the first line holding FromText, and types Ctrl-]; else types ":tag Name". With
// IgnoreCase, vim's 'tagcase' is "ignore" and Emacs' tags-case-fold-search is on.
struct LookUp {
  std::string Name, File, Text;
  bool IgnoreCase = false;
  std::string From = {}, FromText = {};
};

// The number of the first line of File that holds Text, or 0.
int LineHolding(const std::string& file, const std::string& text) {
  std::ifstream in(file, std::ios::binary);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find(text) != std::string::npos) return number;
  }
  return 0;
}

// Where a look-up must land: the real path of its file, ":" and the line.
std::string Spot(const std::string& tree, const std::string& file, const std::string& text) {
  char real[4096];
  const std::string path = tree + "/" + file;
  if (::realpath(path.c_str(), real) == nullptr) return "no file " + path;
  const int line = LineHolding(path, text);
  return std::string(real) + ":" + (line == 0 ? "no line holding " + text : std::to_string(line));
}

// A Vim script string literal: single-quoted, its quotes doubled.
std::string VimQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// Runs vim in Dir over Tags for each look-up: it jumps as the user does, then goes on with
// ":tnext" to the spot wanted. An answer per look-up: "found", or where the first jump went and
// the error that ended the matches.
std::vector<std::string> AskVimLookUps(const std::string& dir, const std::string& tree,
                                       const std::string& tags, const std::vector<LookUp>& lookUps) {
  const std::string script = dir + "/look.vim", out = dir + "/look.out";
  {
    std::ofstream s(script);
    s << "set nocompatible hidden noswapfile nomore shortmess+=A\nset tags=" << tags
      << "\nset tagbsearch\nlet out = []\n";
    for (const LookUp& l : lookUps) {
      s << "set tagcase=" << (l.IgnoreCase ? "ignore" : "match") << "\n"
        << "let want = " << VimQuoted(Spot(tree, l.File, l.Text)) << "\nlet first = ''\nlet answer = ''\n"
        << "try\n";
      if (!l.From.empty()) {
        const int line = LineHolding(tree + "/" + l.From, l.FromText);
        s << "  execute 'edit ' . fnameescape(" << VimQuoted(tree + "/" + l.From) << ")\n"
          << "  call cursor(" << line << ", 1)\n"
          << "  call search('\\V\\<' . " << VimQuoted(l.Name) << " . '\\>', 'c', " << line << ")\n"
          << "  execute \"normal! \\<C-]>\"\n";
      } else {
        s << "  execute 'tag ' . " << VimQuoted(l.Name) << "\n";
      }
      s << "  let first = resolve(expand('%:p')) . ':' . line('.')\n"
        << "  for hop in range(3000)\n"
        << "    if resolve(expand('%:p')) . ':' . line('.') ==# want\n"
        << "      let answer = 'found'\n"
        << "      break\n"
        << "    endif\n"
        << "    silent tnext\n"
        << "  endfor\n"
        << "catch\n"
        << "  let answer = 'first ' . first . ', then ' . v:exception\n"
        << "endtry\n"
        << "call add(out, answer)\n";
    }
    s << "call writefile(out, '" << out << "')\nqa!\n";
  }
  const std::string command = "cd '" + dir + "' && timeout 600 vim -N -u NONE -i NONE -n -es -S '" +
                              script + "' </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The same through Emacs' xref on the TAGS file: among the definitions it finds for the name,
// one in the file wanted that Emacs, visiting it, finds on the line wanted.
std::vector<std::string> AskEmacsLookUps(const std::string& dir, const std::string& tree,
                                         const std::string& tagsPath,
                                         const std::vector<LookUp>& lookUps) {
  const std::string script = dir + "/look.el", out = dir + "/look.out";
  auto quoted = [](const std::string& text) {
    std::string q = "\"";
    for (char c : text) q += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return q + "\"";
  };
  {
    std::ofstream s(script);
    s << "(require 'etags)\n(require 'xref)\n"
      << "(setq tags-revert-without-query t large-file-warning-threshold nil etags--xref-limit 1000000)\n"
      << "(visit-tags-table " << quoted(tagsPath) << ")\n"
      << "(defun look (name fold file line)\n"
      << "  (let* ((tags-case-fold-search fold)\n"
      << "         (items (etags--xref-find-definitions name))\n"
      << "         (answer (format \"%d definitions, none at %s:%d\" (length items) file line)))\n"
      << "    (dolist (item items)\n"
      << "      (let ((location (xref-item-location item)))\n"
      << "        (when (equal (file-truename (xref-location-group location)) file)\n"
      << "          (let ((marker (xref-location-marker location)))\n"
      << "            (with-current-buffer (marker-buffer marker)\n"
      << "              (when (= (line-number-at-pos marker) line) (setq answer \"found\")))))))\n"
      << "    answer))\n"
      << "(with-temp-file " << quoted(out) << "\n";
    for (const LookUp& l : lookUps) {
      const std::string spot = Spot(tree, l.File, l.Text);
      const size_t colon = spot.rfind(':');
      s << "  (insert (look " << quoted(l.Name) << " " << (l.IgnoreCase ? "t" : "nil") << " "
        << quoted(spot.substr(0, colon)) << " " << std::atoi(spot.c_str() + colon + 1)
        << ") \"\\n\")\n";
    }
    s << ")\n";
  }
  const std::string command = "cd '" + dir + "' && timeout 600 emacs -Q --batch -l '" + script +
                              "' </dev/null >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each look-up lands where it must, in vim through the tags file at TagsPath and in Emacs
// through the TAGS file at EtagsPath (when given).
void CheckLookUps(const std::string& dir, const std::string& tree, const std::string& tagsPath,
                  const std::string& etagsPath, const std::vector<LookUp>& lookUps) {
  const std::vector<std::string> vim = AskVimLookUps(dir, tree, tagsPath, lookUps);
  ASSERT_EQ(vim.size(), lookUps.size());
  for (size_t i = 0; i < lookUps.size(); ++i)
    EXPECT_EQ(vim[i], "found") << "vim, " << (lookUps[i].From.empty() ? ":tag " : "Ctrl-] on ")
                               << lookUps[i].Name << ", for " << lookUps[i].File << ": "
                               << lookUps[i].Text;
  if (etagsPath.empty()) return;
  const std::vector<std::string> emacs = AskEmacsLookUps(dir, tree, etagsPath, lookUps);
  ASSERT_EQ(emacs.size(), lookUps.size());
  for (size_t i = 0; i < lookUps.size(); ++i)
    EXPECT_EQ(emacs[i], "found") << "Emacs, " << lookUps[i].Name << ", for " << lookUps[i].File
                                 << ": " << lookUps[i].Text;
}

class EditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ToolIsWindows()) GTEST_SKIP() << "vim, readtags and Emacs here read the names of Linux";
    if (!Have("vim") || !Have("readtags") || !Have("emacs"))
      GTEST_SKIP() << "needs vim, readtags and Emacs (apt-get install vim universal-ctags "
                      "emacs-nox)";
  }
};

// A tree in the shape of Harbour's: classes with their methods declared and defined, STATIC
// routines, INIT and EXIT procedures, names in both letter cases, in nested folders; and some
// Pascal beside it.
void MakeHarbourTree(const Sandbox& box) {
  MakeDirs(box, "src/rtl");
  MakeDirs(box, "contrib/hbtip");
  MakeDirs(box, "contrib/xhb");
  std::string list;
  for (int f = 0; f < 60; ++f) {
    std::string cls = f % 2 ? "TIp" : "THb";
    cls += "Class";
    cls += std::to_string(f);
    std::string text = "#include \"hbclass.ch\"\r\n\r\nCREATE CLASS " + cls + " INHERIT TBase\r\n";
    for (int m = 0; m < 12; ++m)
      text += "   METHOD " + std::string(m % 3 ? "Get" : "get") + "Item" + std::to_string(m) + "()\r\n";
    text += "   CLASS VAR nCount\r\nENDCLASS\r\n\r\n";
    for (int m = 0; m < 12; ++m)
      text += "METHOD " + std::string(m % 3 ? "Get" : "get") + "Item" + std::to_string(m) +
              "() CLASS " + cls + "\r\n   RETURN ::nItem\r\n\r\n";
    text += "STATIC FUNCTION Helper( x )\r\n   RETURN x\r\n";
    text += "FUNCTION hb_Public" + std::to_string(f) + "()\r\n   RETURN NIL\r\n";
    // Names whose order the folding decides: "_" sorts after the capitals, before the small
    // letters.
    text += "FUNCTION HBX" + std::to_string(f) + "()\r\nFUNCTION hb_z" + std::to_string(f) +
            "()\r\nfunction hbA" + std::to_string(f) + "()\r\n";
    if (f % 10 == 0) text += "INIT PROCEDURE Start" + std::to_string(f) + "\r\nEXIT PROCEDURE Done\r\n";
    const std::string folder = f < 20 ? "src/rtl/" : f < 40 ? "contrib/hbtip/" : "contrib/xhb/";
    const std::string name = folder + (f % 3 ? "file" : "File") + std::to_string(f) + ".prg";
    WriteFile(box, name, text);
    list += name + "\n";
  }
  WriteFile(box, "src/units.pas",
            "unit Units;\nconstructor TThing.Create;\ndestructor TThing.Destroy;\n"
            "class function TThing.Count: Integer;\nprocedure &set(x: Integer);\n");
  list += "src/units.pas\n";
  // What users look up by name: methods named as they are called, a class's members, Harbour's
  // functions written in C, the preprocessor's names, names on the line after their keyword or
  // longer than a line of 133 characters holds.
  const std::string longName = "getLineFragmentRect_usedRect_remainingRect_forStartingGlyphAtIndex_"
                               "proposedRect_lineSpacing_paragraphSpacingBefore_paragraphSpacingAfter";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"contrib/gtwvg/mle.prg",
       "#include \"hbclass.ch\"\r\nCREATE CLASS WvgMLE INHERIT WvgWindow\r\n"
       "   DATA   cText, nLimit INIT 0\r\n   METHOD handleEvent( nMessage, aNM )\r\nENDCLASS\r\n\r\n"
       "METHOD WvgMLE:handleEvent( nMessage, aNM )\r\n   /* METHOD WvgMLE:notHere() */\r\n"
       "   ::cText := AllTrim( ::cText )\r\n   RETURN Self\r\n\r\nFUNCTION ;\r\n   OnTheNextLine()\r\n"
       "   RETURN NIL\r\n"},
      {"contrib/xhb/ttable.prg",
       "CREATE CLASS HBRecord\r\n   DATA Buffer\r\n   METHOD Get()\r\nENDCLASS\r\n\r\n"
       "METHOD PROCEDURE Get() CLASS HBRecord\r\n   RETURN\r\n"},
      {"src/rtl/trim.c",
       "/* HB_FUNC( NOTATAG ) */\nHB_FUNC( ALLTRIM )\n{\n   hb_retc( \"HB_FUNC( NOREITHER )\" );\n}\n"},
      {"include/inkey.ch",
       "#define K_ESC                   27    /*   Esc, Ctrl-[ */\n"
       "#xcommand DEFAULT <v1> TO <x1> => IF <v1> == NIL ; <v1> := <x1> ; END\n"},
      {"src/classes.pas",
       "unit Classes;\ninterface\ntype\n  TSeekOrigin = (soBeginning, soCurrent, soEnd);\n"
       "  TStringList = class(TObject)\n  private\n    FSorted: Boolean;\n  public\n"
       "    procedure Synchronize;\n    function " + longName + ": Integer;\n"
       "    property Sorted: Boolean read FSorted;\n  end;\nconst\n  MaxListSize = 1024;\n"
       "procedure\n  XFixesChangeSaveSet(dpy: Pointer);\nimplementation\n"
       "procedure TStringList.Synchronize;\nbegin\nend;\n"
       "function TStringList." + longName + ": Integer;\nbegin\n  Result := 0;\nend;\n"
       "procedure XFixesChangeSaveSet(dpy: Pointer);\nbegin\n  TStringList(dpy).Synchronize;\nend;\n"
       "end.\n"},
  };
  MakeDirs(box, "contrib/gtwvg");
  MakeDirs(box, "include");
  for (const auto& [name, text] : files) {
    WriteFile(box, name, text);
    list += name + "\n";
  }
  WriteFile(box, "LIST", list);
}

// The look-ups of users in the tree above, and in the real trees whose shape it has.
std::vector<LookUp> HarbourLookUps() {
  return {
      {"handleEvent", "contrib/gtwvg/mle.prg", "METHOD WvgMLE:handleEvent( nMessage, aNM )"},
      {"Get", "contrib/xhb/ttable.prg", "METHOD PROCEDURE Get() CLASS HBRecord"},
      {"AllTrim", "src/rtl/trim.c", "HB_FUNC( ALLTRIM )", true},
      {"K_ESC", "include/inkey.ch", "#define K_ESC "},
      {"DEFAULT", "include/common.ch", "#xcommand DEFAULT <v1> TO <x1>"},
  };
}
std::vector<LookUp> PascalLookUps() {
  return {
      {"TStringList", "rtl/objpas/classes/classesh.inc", "  TStringList = class(T"},
      {"soCurrent", "rtl/objpas/classes/classesh.inc", "TSeekOrigin = (soBeginning, soCurrent"},
      {"Sorted", "rtl/objpas/classes/classesh.inc", "    property Sorted: Boolean read "},
      {"MaxListSize", "rtl/objpas/classes/classesh.inc", "  MaxListSize = "},
      {"strutils", "packages/rtl-objpas/src/inc/strutils.pp", "unit StrUtils", true},
      {"XFixesChangeSaveSet", "packages/x11/src/xfixes.pp", "XFixesChangeSaveSet(dpy"},
      {"getLineFragmentRect_usedRect_remainingRect_forStartingGlyphAtIndex_proposedRect_"
       "lineSpacing_paragraphSpacingBefore_paragraphSpacingAfter",
       "packages/cocoaint/src/appkit/NSTypesetter.inc", "procedure getLineFragmentRect_usedRect_remainingRect_"},
      // Ctrl-] on a call of a method reaches its body.
      {"Synchronize", "rtl/objpas/classes/classes.inc", "class procedure TThread.Synchronize(", false,
       "rtl/objpas/classes/classes.inc", "    TThread.Synchronize(self,AMethod);"},
  };
}

TEST_F(EditorsTest, NamesAsUsersLookThemUp) {
  Sandbox box;
  MakeHarbourTree(box);
  const RunResult run = RunTool(
      box, WithArgs({"@LIST"}).WithEnvironment("TOLVARN_TAGS=tags").WithEnvironment("TOLVARN_ETAGS=TAGS"));
  ASSERT_EQ(run.ExitCode, 0) << run.Out;
  std::vector<LookUp> lookUps = HarbourLookUps();
  lookUps[4].File = "include/inkey.ch";  // the tree keeps its headers in one file
  lookUps.push_back({"cText", "contrib/gtwvg/mle.prg", "   DATA   cText, nLimit"});
  lookUps.push_back({"nLimit", "contrib/gtwvg/mle.prg", "   DATA   cText, nLimit"});
  lookUps.push_back({"OnTheNextLine", "contrib/gtwvg/mle.prg", "   OnTheNextLine()"});
  lookUps.push_back({"AllTrim", "src/rtl/trim.c", "HB_FUNC( ALLTRIM )", true,
                     "contrib/gtwvg/mle.prg", "AllTrim( ::cText )"});
  for (LookUp l : PascalLookUps()) {
    l.File = "src/classes.pas";
    if (!l.From.empty()) {
      l.From = "src/classes.pas";
      l.FromText = "  TStringList(dpy).Synchronize;";
      l.Text = "procedure TStringList.Synchronize;";
    } else if (l.Name == "strutils") {
      l.Name = "classes";
      l.Text = "unit Classes;";
    } else if (l.Name == "TStringList") {
      l.Text = "  TStringList = class(";
    } else if (l.Name.size() > 100) {
      l.Text = "    function getLineFragmentRect_";
    }
    lookUps.push_back(l);
  }
  CheckLookUps(box.Dir, box.Dir, box.Path("tags"), box.Path("TAGS"), lookUps);
  // Comments and strings hold no tags.
  const std::string tags = ReadFile(box, "tags");
  for (const char* name : {"notHere", "NOTATAG", "NOREITHER"})
    EXPECT_EQ(tags.find(name), std::string::npos) << name;
}

TEST_F(EditorsTest, VimAndReadtagsOnATreeLikeHarbours) {
  Sandbox box;
  MakeHarbourTree(box);
  // The tags files at the top of the tree, and in a folder of their own; both from one run.
  for (const std::string& folder : {std::string(""), std::string("out/")}) {
    SCOPED_TRACE(folder);
    if (!folder.empty()) MakeDir(box, "out");
    const RunResult run = RunTool(box, WithArgs({"@LIST"})
                                           .WithEnvironment("TOLVARN_TAGS=" + folder + "tags")
                                           .WithEnvironment("TOLVARN_ETAGS=" + folder + "TAGS"));
    ASSERT_EQ(run.ExitCode, 0) << run.Out;
    CheckClients(box.Dir, box.Path(folder + "tags"));
    CheckEmacs(box.Dir, box.Path(folder + "tags"), box.Path(folder + "TAGS"));
  }
}

// Runs the tool in Folder (a folder of Box, or the box itself) with TOLVARN_TAGS=Tags over
// Sources; then vim jumps to each of Expected's names, which must land in the file the name's
// value names (relative to the box) at line 1.
void ExpectJumps(const Sandbox& box, const std::string& folder, const std::string& tags,
                 const std::string& sources, const std::map<std::string, std::string>& expected,
                 int exit = 0) {
  const std::string where = folder.empty() ? box.Dir : box.Path(folder);
  const std::string command = "cd '" + where + "' && TOLVARN_TAGS='" + tags + "' '" + ToolBinary() +
                              "' " + sources + " > '" + box.Path("console") + "'";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), exit) << ReadFile(box, "console");
  const std::string tagsPath = tags[0] == '/' ? tags : where + "/" + tags;
  std::vector<std::string> names;
  for (const auto& [name, file] : expected) names.push_back(name);
  const std::vector<std::string> answers = AskVim(box.Dir, tagsPath, names);
  ASSERT_EQ(answers.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i] + " in " + tagsPath);
    const std::vector<std::string> parts = Split(answers[i], '\t');
    ASSERT_EQ(parts.size(), 5u) << answers[i];
    char jumped[4096], wanted[4096];
    const std::string at = parts[3].substr(0, parts[3].rfind(':'));
    ASSERT_NE(::realpath(at.c_str(), jumped), nullptr) << "vim: " << parts[3] << " " << parts[4];
    ASSERT_NE(::realpath(box.Path(expected.at(names[i])).c_str(), wanted), nullptr);
    EXPECT_STREQ(jumped, wanted);
    EXPECT_EQ(parts[3].substr(parts[3].rfind(':')), ":1");
  }
}

// Names that only the system's resolution makes right: a tags file named through a link to a
// folder, a source whose name goes up out of a link, the run in a folder reached through a
// link, sources a thousand folders deep. Each name in the tags file opens its own source.
TEST_F(EditorsTest, EveryFileOpensThroughLinksAndDeepFolders) {
  Sandbox box;
  MakeDirs(box, "x/y");
  MakeDirs(box, "t");
  WriteFile(box, "a.prg", "FUNCTION Alpha\r\n");
  WriteFile(box, "d.prg", "FUNCTION NotDelta\r\n");  // what "sym/../d.prg" seems to name
  WriteFile(box, "x/d.prg", "FUNCTION Delta\r\n");   // what it opens
  ASSERT_EQ(::symlink("x/y", box.Path("sym").c_str()), 0);
  ASSERT_EQ(::symlink("x/y", box.Path("lnk").c_str()), 0);
  ExpectJumps(box, "", "lnk/tags", "a.prg", {{"Alpha", "a.prg"}});
  ExpectJumps(box, "", "t/tags", "sym/../d.prg", {{"Delta", "x/d.prg"}});
  // In a folder reached through a link, the tags file named by the link's way there.
  MakeDirs(box, "real/src");
  WriteFile(box, "real/src/b.prg", "FUNCTION Beta\r\n");
  ASSERT_EQ(::symlink("real", box.Path("via").c_str()), 0);
  ExpectJumps(box, "via/src", box.Path("via/tags"), "b.prg", {{"Beta", "real/src/b.prg"}});
  ExpectJumps(box, "via/src", box.Path("via/src/../tags"), "b.prg", {{"Beta", "real/src/b.prg"}});
  // 1,100 folders deep: the tags file at the top, and at the bottom.
  std::string deep;
  for (int i = 0; i < 1100; ++i) deep += "d/";
  MakeDirs(box, deep);
  WriteFile(box, deep + "e.prg", "FUNCTION Epsilon\r\n");
  ExpectJumps(box, "", "tags", deep + "e.prg a.prg", {{"Epsilon", deep + "e.prg"}, {"Alpha", "a.prg"}});
  ExpectJumps(box, "", deep + "tags", deep + "e.prg a.prg",
              {{"Epsilon", deep + "e.prg"}, {"Alpha", "a.prg"}});
}

// A source whose name vim would expand when it jumps (a command in backticks, a variable, a
// pattern that another file matches) is skipped with its own console line: no tag of it is
// written, and vim runs nothing; the sources beside it are tagged.
TEST_F(EditorsTest, NoTagMakesVimRunOrExpandAnything) {
  Sandbox box;
  WriteFile(box, "`touch PWNED`.prg", "FUNCTION Innocent\r\n");
  WriteFile(box, "$HOME.prg", "FUNCTION Home\r\n");
  WriteFile(box, "a[1].prg", "FUNCTION Bracket\r\n");
  WriteFile(box, "a1.prg", "FUNCTION Wrong\r\n");
  WriteFile(box, "~x.prg", "FUNCTION Tilde\r\n");
  WriteFile(box, "ok.prg", "FUNCTION Fine\r\n");
  ExpectJumps(box, "", "tags", "'`touch PWNED`.prg' '$HOME.prg' 'a[1].prg' '~x.prg' ok.prg",
              {{"Fine", "ok.prg"}, {"Tilde", "~x.prg"}}, 1);
  const std::string console = ReadFile(box, "console");
  for (const char* name : {"`touch PWNED`.prg", "$HOME.prg", "a[1].prg"})
    EXPECT_NE(console.find(std::string("Could not open ") + name + "\r\n"), std::string::npos)
        << name << " in " << console;
  const std::string tags = ReadFile(box, "tags");
  EXPECT_EQ(tags.find("Innocent"), std::string::npos);
  EXPECT_EQ(tags.find("Home"), std::string::npos);
  EXPECT_EQ(tags.find("Bracket"), std::string::npos);
  EXPECT_NE(tags.find("Tilde\t./~x.prg\t1;\""), std::string::npos) << tags;
  EXPECT_FALSE(Exists(box, "PWNED"));
}

// The tags file of a real tree, named by find as the README's recipe names it: the tool runs
// in the tree itself, whose names are relative to it; the tags file is beside the sandbox's
// list.
void CheckTreeOfSources(const std::string& tree, const std::string& findPattern,
                        const std::vector<LookUp>& lookUps) {
  Sandbox box;
  const std::string list = box.Path("LIST");
  ASSERT_EQ(std::system(("cd '" + tree + "' && find . " + findPattern + " > '" + list + "'").c_str()),
            0);
  const std::string command = "cd '" + tree + "' && TOLVARN_TAGS='" + box.Path("tags") +
                              "' TOLVARN_ETAGS='" + box.Path("TAGS") + "' '" + ToolBinary() +
                              "' '@" + list + "' > '" + box.Path("console") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  CheckClients(box.Dir, box.Path("tags"));
  CheckEmacs(box.Dir, box.Path("tags"), box.Path("TAGS"));
  CheckLookUps(box.Dir, tree, box.Path("tags"), box.Path("TAGS"), lookUps);
}

TEST_F(EditorsTest, VimAndReadtagsOnTheFreePascalSources) {
  const std::string tree = "/usr/share/fpcsrc/3.2.2";
  if (std::system(("test -d " + tree).c_str()) != 0)
    GTEST_SKIP() << "Debian's fpc-source-3.2.2 is not installed";
  CheckTreeOfSources(tree, "\\( -name '*.pp' -o -name '*.pas' -o -name '*.inc' \\)",
                     PascalLookUps());
}

// Harbour's own sources are no Debian package: a checkout of them is named by
// TOLVARN_HARBOUR_TREE.
TEST_F(EditorsTest, VimAndReadtagsOnHarboursSources) {
  const char* tree = std::getenv("TOLVARN_HARBOUR_TREE");
  if (tree == nullptr || *tree == 0) GTEST_SKIP() << "TOLVARN_HARBOUR_TREE names no checkout";
  CheckTreeOfSources(tree, "\\( -iname '*.prg' -o -iname '*.ch' -o -iname '*.c' \\)",
                     HarbourLookUps());
}

}  // namespace
