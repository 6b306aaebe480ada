// The C reader: Harbour's HB_FUNC functions tagged, every other name of code a reference
// unless a keyword, and nothing of comments, strings, character constants and preprocessor
// lines, whatever the blocks.
#include "lang/c_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/c_found_log.h"

namespace {

using Lines = std::vector<std::string>;

struct Case {
  std::string Source;
  Lines Expected;  // tags, or tags and references
};

void Expect(const Case& c, bool references) {
  SCOPED_TRACE(testing::Message() << "source:\n" << c.Source);
  EXPECT_EQ(ReadCText(c.Source, c.Source.size() + 1, references).Lines, c.Expected);
  for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{7}})
    EXPECT_EQ(ReadCText(c.Source, block, references).Lines, c.Expected) << "blocks of " << block;
}

TEST(CReaderTest, HarbourFunctions) {
  const Case cases[] = {
      {"HB_FUNC( NAME )\n{\n}\n", {"f NAME 1"}},
      {"HB_FUNC(X){}HB_FUNC_STATIC( Y ) {}\n", {"f X 1", "f Y 1 file:"}},
      {"HB_FUNC_TRANSLATE( NEWNAME, OLDNAME )\n", {"f NEWNAME 1"}},
      {"HB_FUNC\n(\n  SPLIT\n)\n{ }\n", {"f SPLIT 3"}},
      {"HB_FUNC( /* the name */ COMMENTED ) /* body */ { }\n", {"f COMMENTED 1"}},
      {"HB_FUNC( LAST )", {"f LAST 1"}},
      {"HB_FUNC( BEFOREDIRECTIVE )\n#if 1\n{ }\n#endif\n", {"f BEFOREDIRECTIVE 1"}},
      // A prototype defines nothing; other macros are none of these.
      {"HB_FUNC_STATIC( PROTO );\nHB_FUNC_EXTERN( EXT );\nHB_FUNC_EXEC( EXT );\n", {}},
      {"HB_FUNC( A, B )\nHB_FUNC()\nHB_FUNC( \"S\" )\nHB_FUNCTION( X )\nXHB_FUNC( Y )\n", {}},
      // Not in a comment, a string, a character constant or a preprocessor line.
      {"/* HB_FUNC( A ) */\n// HB_FUNC( B ) \\\n   HB_FUNC( C )\nx = \"HB_FUNC( D )\";\n"
       "c = '\"'; HB_FUNC( E )\n#define F( n ) HB_FUNC( n ) \\\n   HB_FUNC( G )\n"
       "  #  if 0 /* a\n HB_FUNC( H ) */ HB_FUNC( I )\nHB_FUNC( J )\n",
       {"f E 5", "f J 10"}},
      {"s = \"a\\\"b HB_FUNC( K )\";\ns = \"line \\\n HB_FUNC( L )\";\nHB_FUNC( M )\n", {"f M 4"}},
      {"s = R\"x(HB_FUNC( N ) )\" \n)x\"; HB_FUNC( O )\nw = L\"HB_FUNC( P )\";\n", {"f O 2"}},
      {"n = 1'000'000; HB_FUNC( Q )\nc = u8'a'; HB_FUNC( R )\n", {"f Q 1", "f R 2"}},
      // A raw string spans lines; after a number "R" is the number's, and the string ordinary.
      {"s = R\"(\nHB_FUNC( T )\n)\";\nn = 6.R\"(\nHB_FUNC( U )\n)\";\n", {"f U 5"}},
      // A '#' begins a directive only where nothing but blanks and comments stand before it.
      {"a = 1; # HB_FUNC( V )\n   \t #define W HB_FUNC( W )\n/* c */ # HB_FUNC( Z )\n"
       "HB_FUNC( X )\n",
       {"f V 1", "f X 4"}},
      // Names and numbers of every form between the macros.
      {"HBX = HB_FUNCS + H1 + 0x1FE+3 + 1e+5'0 + 2.H; HB_FUNC( Y ) HB_FUNC( Y2 )\n",
       {"f Y 1", "f Y2 1"}},
      // A string ends at its line's end at the latest.
      {"s = \"open\nHB_FUNC( S )\n", {"f S 2"}},
  };
  for (const Case& c : cases) Expect(c, false);
}

TEST(CReaderTest, References) {
  const Case cases[] = {
      {"HB_FUNC( TEST )\n{\n   PHB_ITEM pItem = hb_param( 1, HB_IT_ANY );\n   return;\n}\n",
       {"R HB_FUNC 1", "f TEST 1", "R PHB_ITEM 3", "R pItem 3", "R hb_param 3",
        "R HB_IT_ANY 3"}},
      {"static int count = sizeof( struct s ); /* x */ // y\n", {"R count 1", "R s 1"}},
      {"#include <stdio.h>\n#define MAX( a, b ) ( a > b )\nint max = MAX( x, y );\n",
       {"R max 3", "R MAX 3", "R x 3", "R y 3"}},
      {"a = b->c . d; e = 0x1fUL + 1.5e+3f;\n", {"R a 1", "R b 1", "R c 1", "R d 1", "R e 1"}},
      {"HB_FUNC_STATIC( P );\n", {"R HB_FUNC_STATIC 1", "R P 1"}},
      {"HB_FUNC_TRANSLATE( NEW, OLD )\n", {"R HB_FUNC_TRANSLATE 1", "f NEW 1", "R OLD 1"}},
      {"x = L'a' + u\"b\" + U'c' + u8\"d\" + LR\"(e)\";\n", {"R x 1"}},
  };
  for (const Case& c : cases) Expect(c, true);
}

TEST(CReaderTest, LinesAndHeads) {
  const std::string source = "/* a */\r\nint x;\r\n\r\n  HB_FUNC( F )\r";
  for (size_t block : {size_t{1}, size_t{5}, source.size()}) {
    uint64_t lines = 0;
    const FoundLog log = ReadCText(source, block, false, &lines);
    ASSERT_EQ(log.Lines, Lines{"f F 4"}) << "blocks of " << block;
    EXPECT_EQ(log.Founds[0].LineStart, 19u);
    EXPECT_EQ(lines, 4u);
  }
}

TEST(CReaderTest, ANameLongerThanTheBoundIsNone) {
  const std::string longName(MaxName + 1, 'N');
  const std::string source = "HB_FUNC( " + longName + " ) { " + longName + " = ok; }\n";
  for (size_t block : {size_t{3}, size_t{512}, source.size()})
    EXPECT_EQ(ReadCText(source, block, true).Lines, (Lines{"R HB_FUNC 1", "R ok 1"}))
        << "blocks of " << block;
}

}  // namespace
