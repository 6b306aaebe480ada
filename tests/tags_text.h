// The texts of a tags file that the end-to-end tests expect: its pseudo-tags, and a tag's line
// with its fields in the order the tool writes them.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view TagsPseudoTags =
    "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
    "!_TAG_FILE_SORTED\t2\t/0=unsorted, 1=sorted, 2=foldcase/\n"
    "!_TAG_KIND_DESCRIPTION!C\tf,function\t/Harbour functions written in C/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tc,class\t/classes, objects and interfaces/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\te,enumerator\t/values of an enumeration/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tf,function\t/functions/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tk,constant\t/constants and resource strings/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\to,operator\t/operators/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tp,procedure\t/procedures, constructors and destructors/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tr,property\t/properties/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tt,type\t/records, enumerations and other types/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tu,unit\t/units, programs and libraries/\n"
    "!_TAG_KIND_DESCRIPTION!Pascal\tv,variable\t/variables and fields/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tc,class\t/classes/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\td,define\t/#define, #command and #translate names/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tf,function\t/functions/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tm,method\t/methods, ACCESS, ASSIGN and MESSAGE/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tp,procedure\t/procedures/\n"
    "!_TAG_KIND_DESCRIPTION!xBase\tv,variable\t/DATA, VAR, CLASSDATA and CLASSVAR/\n"
    "!_TAG_PROGRAM_NAME\ttolvarn\t/Clipper, Harbour and Pascal declarations/\n"
    "!_TAG_PROGRAM_VERSION\t1.2\t//\n";

// A tag's line: "NAME<TAB>FILE<TAB>LINE;"<TAB>KIND<TAB>line:LINE", then "language:" where a
// language's reader found it (empty Language: the rules of a single line), then Fields
// ("\tclass:TFoo", "\tfile:"), each after its TAB.
inline std::string TagLine(std::string_view name, std::string_view file, int line, char kind,
                           std::string_view language, std::string_view fields = {}) {
  std::string text(name);
  text += '\t';
  text += file;
  text += '\t' + std::to_string(line) + ";\"\t" + kind + "\tline:" + std::to_string(line);
  if (!language.empty()) text += "\tlanguage:" + std::string(language);
  text += fields;
  text += '\n';
  return text;
}
// The same for the two readers most tests use.
inline std::string XbaseTag(std::string_view name, std::string_view file, int line, char kind,
                            std::string_view fields = {}) {
  return TagLine(name, file, line, kind, "xBase", fields);
}
inline std::string PascalTag(std::string_view name, std::string_view file, int line, char kind,
                             std::string_view fields = {}) {
  return TagLine(name, file, line, kind, "Pascal", fields);
}
