// The keywords of C (C23, and the spellings of C11 and C99 with an underscore): a name that
// is one of them is no reference. C++'s own keywords are names to C, and stay references.
#pragma once

#include <string_view>

bool IsCKeyword(std::string_view name);
