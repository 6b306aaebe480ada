// How the tags file names its sources: relative to its own folder, as an editor reads them.
#include "scanner/tag_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/system_host.h"

namespace {

struct Case {
  const char* Source;
  const char* TagsFolder;
  const char* Current;
  bool Windows;
  const char* Path;
};

TEST(TagPathTest, RelativeToTheTagsFilesFolder) {
  const Case cases[] = {
      // The tags file in the current folder: every name as given.
      {"src/a.prg", "", "/home/u/app", false, "src/a.prg"},
      {"./src/a.prg", "", "/home/u/app", false, "./src/a.prg"},
      {"../lib/b.pas", "", "/home/u/app", false, "../lib/b.pas"},
      // Absolute names as given, wherever the tags file is.
      {"/opt/x/a.prg", "tags", "/home/u/app", false, "/opt/x/a.prg"},
      // The tags file in another folder.
      {"src/a.prg", "src", "/home/u/app", false, "a.prg"},
      {"./src/sub/a.prg", "src", "/home/u/app", false, "sub/a.prg"},
      {"a.prg", "sub", "/home/u/app", false, "../a.prg"},
      {"src/a.prg", "..", "/home/u/app", false, "app/src/a.prg"},
      {"src/./x/../a.prg", "../other", "/home/u/app", false, "../app/src/a.prg"},
      {"a.prg", "/tmp", "/home/u", false, "../home/u/a.prg"},
      {"a.prg", "/", "/home/u", false, "home/u/a.prg"},
      {"a.prg", "/home/u", "/home/u", false, "a.prg"},
      // Windows: either slash, no letter case, a drive.
      {"SRC\\A.PRG", "src", "C:\\App", true, "A.PRG"},
      {"src/a.prg", "..\\tags", "C:\\App", true, "..\\App\\src\\a.prg"},
      // Another drive or a server's share: the source's absolute name.
      {"a.prg", "D:\\tags", "C:\\App", true, "C:\\App\\a.prg"},
      {"a.prg", "\\\\server\\share", "C:\\App", true, "C:\\App\\a.prg"},
      {"C:\\App\\a.prg", "sub", "C:\\App", true, "C:\\App\\a.prg"},
      // A name rooted on the current drive, one on the current drive's own folder, the long form.
      {"a.prg", "\\App\\out", "C:\\App", true, "..\\a.prg"},
      {"a.prg", "C:out", "C:\\App", true, "..\\a.prg"},
      {"a.prg", "\\\\?\\C:\\App\\out", "C:\\App", true, "..\\a.prg"},
      {"a.prg", "\\\\?\\UNC\\srv\\s\\out", "\\\\srv\\s", true, "..\\a.prg"},
      {"x\\a.prg", "\\\\srv\\s\\out", "\\\\SRV\\S\\in", true, "..\\in\\x\\a.prg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Source << " from " << c.TagsFolder << " in " << c.Current);
    NameText path;
    ASSERT_TRUE(TagPathOf(c.Source, c.TagsFolder, c.Current, c.Windows, path));
    EXPECT_EQ(path.View(), c.Path);
  }
}

TEST(TagPathTest, NoLimitOnFoldersButTheLongestName) {
  // 1,200 folders deep: more than any fixed table of folders would hold.
  std::string deep;
  for (int i = 0; i < 1200; ++i) deep += "d/";
  NameText path;
  ASSERT_TRUE(TagPathOf(deep + "a.prg", "..", "/home/u", false, path));
  EXPECT_EQ(path.View(), "u/" + deep + "a.prg");
  ASSERT_TRUE(TagPathOf("a.prg", deep, "/home/u", false, path));
  std::string up;
  for (int i = 0; i < 1200; ++i) up += "../";
  EXPECT_EQ(path.View(), up + "a.prg");
  // A drive's own current folder, other than the current one's, only the system knows.
  EXPECT_FALSE(TagPathOf("a.prg", "D:out", "C:\\App", true, path));
}

TEST(TagPathTest, FolderOfTheTagsFile) {
  EXPECT_EQ(FolderOfFile("tags", false), "");
  EXPECT_EQ(FolderOfFile("sub/tags", false), "sub");
  EXPECT_EQ(FolderOfFile("/tags", false), "/");
  EXPECT_EQ(FolderOfFile("a/b/tags", false), "a/b");
  EXPECT_EQ(FolderOfFile("a\\tags", false), "");
  EXPECT_EQ(FolderOfFile("a\\tags", true), "a");
  EXPECT_EQ(FolderOfFile("C:\\tags", true), "C:\\");
  EXPECT_EQ(FolderOfFile("C:tags", true), "C:");
  EXPECT_EQ(FolderOfFile("\\tags", true), "\\");
}

// The names on a real file system with links: whatever the names as given say, the tags file's
// name for a source reaches that very source from the tags file's folder.
TEST(TagPathTest, ANameThatReachesTheSourceThroughLinks) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tolvarn-tp-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path top = fs::canonical(pattern);
  fs::create_directories(top / "x/y");
  fs::create_directories(top / "t");
  fs::create_directories(top / "deep/er");
  std::ofstream(top / "a.prg") << "FUNCTION A\n";
  std::ofstream(top / "d.prg") << "FUNCTION Other\n";  // what "sym/../d.prg" reads as names
  std::ofstream(top / "x/d.prg") << "FUNCTION D\n";    // what it opens
  fs::create_directory_symlink(top / "x/y", top / "sym");
  fs::create_directory_symlink(top / "deep/er", top / "lnk");
  struct Case {
    const char* Source;
    const char* Tags;
    const char* Opens;  // the file the source's name opens, from the top
  } cases[] = {
      {"a.prg", "t/tags", "a.prg"},          // no link: the plain relative name
      {"a.prg", "lnk/tags", "a.prg"},        // "../a.prg" from lnk/ is deep/a.prg
      {"sym/../d.prg", "t/tags", "x/d.prg"},  // "../d.prg" from t/ is the other d.prg
      {"sym/../d.prg", "tags", "x/d.prg"},    // from the current folder, as given
  };
  const fs::path home = fs::current_path();
  fs::current_path(top);
  Host& host = SystemHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Source << " in " << c.Tags);
    TagFolders folders;
    folders.Given.CutFrom(FolderOfFile(c.Tags, false));
    ASSERT_TRUE(host.CurrentFolder(folders.Current));
    FileIdentity source;
    ASSERT_TRUE(host.IdentifyName(c.Opens, source));
    NameText path;
    ASSERT_TRUE(NameForTags(host, folders, c.Source, &source, path));
    const fs::path folder = fs::path(c.Tags).parent_path();
    FileIdentity reached;
    const std::string from = (folder.empty() ? fs::path(path.View()) : folder / path.View()).string();
    ASSERT_TRUE(host.IdentifyName(from, reached)) << path.View();
    EXPECT_TRUE(SameFile(reached, source)) << path.View();
  }
  fs::current_path(home);
  fs::remove_all(top);
}

}  // namespace
