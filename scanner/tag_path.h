// How the tags file names a source: as the run opened it, a relative name made relative to the
// tags file's own folder (the folder vim takes it from, 'tagrelative' being its default), an
// absolute one as given. Worked out on the names alone, as an editor does.
#pragma once

#include <string_view>

#include "textutil/bounded_string.h"

// The tags file's name for Source into Path. TagsFolder is the tags file's folder as given
// (empty for the current one), Current the current folder, absolute. Windows names: either
// slash separates, a drive may lead, letter case does not count; the backslash is written.
// False when the path does not fit.
bool TagPathOf(std::string_view source, std::string_view tagsFolder, std::string_view current,
               bool windows, NameText& path);

// The folder part of a file's name, with no separator at its end; empty for a name without.
std::string_view FolderOfFile(std::string_view name, bool windows);
