/*
 * Folds letter case into a bounded copy.
 */
#include "textutil/case_fold.h"

Str255 LowerCaseText(std::string_view text) {
  Str255 result;
  // Without the clamp, 300 would wrap to 44.
  result.Length = static_cast<uint8_t>(text.size() < 255 ? text.size() : 255);
  LowerCaseInto(text.data(), result.Length, result.Chars);
  return result;
}
