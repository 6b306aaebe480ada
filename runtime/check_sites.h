// Every place where a run checks its files for a failure, and the location its failure line
// prints there ("Runtime error NNN at SSSS:OOOO."). A location is a contract with the users'
// scripts and notes: it belongs to its check, not to the code around it, so that moving,
// splitting or renaming the code changes nothing the tool prints. A new check takes a value no
// other check has; a check that goes keeps its value unused. doc/internals.md lists them all.
#pragma once

#include <cstdint>
#include <string_view>

enum class CheckSite : uint8_t {
  ConsoleLastText,
  CapacityLine,
  ConsoleLine,
  ConsoleBeforeOutput,
  OutputEnd,
  ReportTitle,
  ReportSpaceLine,
  ReportLines,
  SourceProgress,
  SourceLinesParsed,
  LastSourceClose,
  OutputClose,
  LastListClose,
  TotalLinesLine,
  FoundLine,
  SourceClose,
  ListLineRead,
  ListEndTest,
  ListClose,
  SearchNext,
  WildcardFirst,
  SourceEndTest,
  SourceLineRead,
  TagsPseudoTags,
  TagsLines,
  OutputSync,
  OutputInPlace,
  EtagsSections,
};

// Where a run stopped on a failure, as its failure line prints it.
struct FailureLocation {
  uint16_t Segment;
  uint16_t Offset;
};

struct CheckSiteEntry {
  CheckSite Site;
  FailureLocation Location;
  std::string_view What;  // what the run was doing there, as doc/internals.md says it
};

// In the order of CheckSite.
inline constexpr CheckSiteEntry CheckSites[] = {
    {CheckSite::ConsoleLastText, {0xFAE3, 0x003F},
     "the console's last text written out at the end"},
    {CheckSite::CapacityLine, {0x2920, 0x000E}, "the capacity line"},
    {CheckSite::ConsoleLine, {0x8B05, 0x0035}, "a console line: the banner, a message"},
    {CheckSite::ConsoleBeforeOutput, {0x54A4, 0x0054},
     "the console written out before the output is opened"},
    {CheckSite::OutputEnd, {0x54A4, 0x0069},
     "the output's last block written out and the output ended"},
    {CheckSite::ReportTitle, {0x660A, 0x004E}, "the report's title"},
    {CheckSite::ReportSpaceLine, {0x660A, 0x0051}, "the report's line of one space"},
    {CheckSite::ReportLines, {0x660A, 0x0061}, "the report's lines"},
    {CheckSite::SourceProgress, {0x582D, 0x002B}, "a source's progress text"},
    {CheckSite::SourceLinesParsed, {0x582D, 0x0035}, "a source's count of lines"},
    {CheckSite::LastSourceClose, {0x582D, 0x003D}, "the last source closed at the end"},
    {CheckSite::OutputClose, {0x582D, 0x0040}, "the output closed at the end"},
    {CheckSite::LastListClose, {0x582D, 0x0044}, "the last list closed at the end"},
    {CheckSite::TotalLinesLine, {0x582D, 0x004A}, "the total of lines"},
    {CheckSite::FoundLine, {0x582D, 0x004E}, "the total of declarations"},
    {CheckSite::SourceClose, {0x582D, 0x0090}, "a source closed before the next is opened"},
    {CheckSite::ListLineRead, {0xD0BE, 0x003C}, "a line of a list read"},
    {CheckSite::ListEndTest, {0xD0BE, 0x003E}, "the end of a list looked for"},
    {CheckSite::ListClose, {0xD0BE, 0x0047}, "a list closed before the next argument"},
    {CheckSite::SearchNext, {0xD0BE, 0x0052}, "the search of a folder for its next name"},
    {CheckSite::WildcardFirst, {0xD0BE, 0x0077}, "a wildcard's first name looked for"},
    {CheckSite::SourceEndTest, {0xB473, 0x003D}, "the end of a source looked for"},
    {CheckSite::SourceLineRead, {0xB473, 0x0040}, "a line of a source read"},
    {CheckSite::TagsPseudoTags, {0x2581, 0x0047}, "the tags file's pseudo-tags"},
    {CheckSite::TagsLines, {0x2581, 0x0050}, "the tags file's lines"},
    {CheckSite::OutputSync, {0x54A4, 0x0070}, "the output made durable before it is put in place"},
    {CheckSite::OutputInPlace, {0x54A4, 0x0071},
     "the output put in the place of the file it replaces"},
    {CheckSite::EtagsSections, {0xE7A6, 0x0040}, "a section of the TAGS file"},
};

inline constexpr FailureLocation LocationOf(CheckSite site) {
  return CheckSites[static_cast<uint8_t>(site)].Location;
}
