// How the tags file names its sources: relative to its own folder, as an editor reads them.
#include "scanner/tag_path.h"

#include <gtest/gtest.h>

#include <string>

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
      {"a.prg", "D:\\tags", "C:\\App", true, "a.prg"},  // another drive: as given
      {"C:\\App\\a.prg", "sub", "C:\\App", true, "C:\\App\\a.prg"},
      {"a.prg", "\\\\server\\share", "C:\\App", true, "a.prg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Source << " from " << c.TagsFolder << " in " << c.Current);
    NameText path;
    ASSERT_TRUE(TagPathOf(c.Source, c.TagsFolder, c.Current, c.Windows, path));
    EXPECT_EQ(path.View(), c.Path);
  }
}

TEST(TagPathTest, FolderOfTheTagsFile) {
  EXPECT_EQ(FolderOfFile("tags", false), "");
  EXPECT_EQ(FolderOfFile("sub/tags", false), "sub");
  EXPECT_EQ(FolderOfFile("/tags", false), "/");
  EXPECT_EQ(FolderOfFile("a/b/tags", false), "a/b");
  EXPECT_EQ(FolderOfFile("a\\tags", false), "");
  EXPECT_EQ(FolderOfFile("a\\tags", true), "a");
}

}  // namespace
