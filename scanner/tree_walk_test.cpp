// The sources under a folder: the files of the readers' extensions in the byte order of their
// paths, hidden folders and links to folders passed over, a folder that cannot be read named
// for the run to fail to open.
#include "scanner/tree_walk.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/system_host.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder of the test's own under the system's temporary folder, removed with all it
// holds when the test ends.
struct Tree {
  Tree() {
    // mkdtemp writes the name it chose over the six X's in place, so the string must be writable
    // and holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tolvarn-tw-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    Top = pattern;
  }
  ~Tree() {
    std::error_code ignored;
    fs::permissions(Top, fs::perms::owner_all, fs::perm_options::add, ignored);
    // The iterator opens a folder only as it steps on from it, so a folder of mode 0 gets its
    // permissions back in the body just before it is entered; without them its contents could not
    // be listed and removed.
    for (auto& entry : fs::recursive_directory_iterator(Top, ignored))
      if (entry.is_directory(ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Top);
  }
  void Put(const std::string& name) {
    fs::create_directories((Top / name).parent_path());
    std::ofstream(Top / name) << "x\n";
  }
  fs::path Top;
};

std::vector<std::string> Walked(const std::string& folder, bool asListed = false) {
  // On the heap, as the walk holds its 2,048 levels within itself.
  auto walk = std::make_unique<TreeWalk>();
  // Set before StartTree, which already reads the top folder and sorts it unless this is true.
  walk->AsListed = asListed;
  std::vector<std::string> names;
  // A name no tree gives, so that a failed start cannot pass for an empty tree.
  if (!StartTree(*walk, SystemHost(), folder)) return {"(cannot start)"};
  NameText name;
  EntryKind kind;
  while (NextInTree(*walk, SystemHost(), name, kind)) {
    names.emplace_back(name.View());
    // The feed takes the walk's word for what each name is: it asks the system no more.
    EXPECT_EQ(kind, fs::is_directory(names.back()) ? EntryKind::Folder : EntryKind::File)
        << names.back();
  }
  EXPECT_TRUE(TreeEnded(*walk));
  return names;
}

TEST(TreeWalkTest, SourcesInTheByteOrderOfTheirPaths) {
  Tree tree;
  for (const char* name : {"b.PRG", "a/z.pas", "a.c.pas", "a-b.inc", "A.ch", "src/x.c", "src/y.cpp",
                           "src/lib/deep.pp", "src/readme.txt", "notes", ".hidden/h.prg",
                           "src/.git/objects.prg", ".visible.prg", "z.LPR", "z.dpr", "z.h"})
    tree.Put(name);
  // Neither this link nor the dangling one below may be given: only a link that leads to a file
  // counts as a source.
  fs::create_directory_symlink(tree.Top / "src", tree.Top / "link-to-folder");
  fs::create_symlink(tree.Top / "b.PRG", tree.Top / "link-to-file.prg");
  fs::create_symlink(tree.Top / "nowhere.prg", tree.Top / "dangling.prg");
  const std::string top = tree.Top.string();
  // "-" (2D), "." (2E) and "/" (2F) follow each other in ASCII, hence a-b.inc, a.c.pas, a/z.pas. A
  // leading "." bars folders but not files.
  EXPECT_EQ(Walked(top), (std::vector<std::string>{
                             top + "/.visible.prg", top + "/A.ch", top + "/a-b.inc",
                             top + "/a.c.pas", top + "/a/z.pas", top + "/b.PRG",
                             top + "/link-to-file.prg", top + "/src/lib/deep.pp",
                             top + "/src/x.c", top + "/src/y.cpp", top + "/z.LPR", top + "/z.dpr"}));
  // The current folder's sources are named as find names them, without "./".
  const fs::path home = fs::current_path();
  // The current folder belongs to the whole process, so it is put back below, before the tree is
  // removed.
  fs::current_path(tree.Top / "src");
  EXPECT_EQ(Walked("."), (std::vector<std::string>{"lib/deep.pp", "x.c", "y.cpp"}));
  // A separator already there is not doubled.
  EXPECT_EQ(Walked("lib/"), (std::vector<std::string>{"lib/deep.pp"}));
  fs::current_path(home);
}

// The sources under Folder as readdir lists each folder, a folder entered where it stands.
void Listed(const std::string& folder, std::vector<std::string>& names) {
  // Folder must end in "/", since names are joined straight onto it.
  DIR* dir = ::opendir(folder.c_str());
  ASSERT_NE(dir, nullptr) << folder;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR) {
      if (name[0] != '.') Listed(folder + name + "/", names);
    } else if (name.size() > 4 && name.substr(name.size() - 4) == ".prg") {
      names.push_back(folder + name);
    }
  }
  ::closedir(dir);
}

// Walked as listed, a tree's sources come in the order gtags meets them, not sorted.
TEST(TreeWalkTest, SourcesAsTheSystemListsThem) {
  Tree tree;
  for (int i = 0; i < 30; ++i) {
    // 7 and 30 share no factor, so each number from 0 to 29 comes once, out of order: 0, 7, 14,
    // 21, 28, 5.
    const std::string n = std::to_string(i * 7 % 30);
    tree.Put("f" + n + ".prg");
    tree.Put("d" + n + "/g.prg");
    tree.Put("d" + n + "/notes.txt");
    if (i % 5 == 0) tree.Put("d" + n + "/e/h.prg");
  }
  tree.Put(".hidden/h.prg");
  const std::string top = tree.Top.string() + "/";
  std::vector<std::string> listed;
  Listed(top, listed);
  // 30 files at the top, 30 g.prg and 6 h.prg, one for each fifth i.
  EXPECT_EQ(listed.size(), 66u);
  EXPECT_EQ(Walked(top, true), listed);
  std::vector<std::string> sorted = Walked(top);
  std::sort(listed.begin(), listed.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, listed);
}

TEST(TreeWalkTest, AFolderThatCannotBeReadIsNamedAsASource) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  Tree tree;
  tree.Put("a.prg");
  tree.Put("locked/b.prg");
  tree.Put("z.prg");
  ::chmod((tree.Top / "locked").c_str(), 0);
  const std::string top = tree.Top.string();
  // The locked folder stands at its sorted place, and the walk goes on after it with the path
  // restored.
  EXPECT_EQ(Walked(top), (std::vector<std::string>{top + "/a.prg", top + "/locked", top + "/z.prg"}));
}

TEST(TreeWalkTest, ADeepAndWideTree) {
  Tree tree;
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "d/";
  tree.Put(deep + "bottom.prg");
  // Counting from 10000 keeps all numbers five digits wide, so byte order is number order.
  for (int i = 0; i < 3000; ++i) tree.Put("wide/f" + std::to_string(10000 + i) + ".pas");
  const std::vector<std::string> names = Walked(tree.Top.string());
  ASSERT_EQ(names.size(), 3001u);
  EXPECT_EQ(names.front(), tree.Top.string() + "/" + deep + "bottom.prg");
  EXPECT_EQ(names.back(), tree.Top.string() + "/wide/f12999.pas");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

}  // namespace
