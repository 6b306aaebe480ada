// Parses strace's text output line by line; only what the fault runs need is taken apart.
#include "tests/syscall_trace.h"

#include <cstdlib>
#include <map>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameChar(char c) { return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_'; }

// The text of each line without its LF.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// "PID  name(args) = result", with spaces before the " = " where strace pads short lines.
// Lines of another form ("--- SIGINT ...", "+++ exited ...", " > frame") give nothing.
std::optional<TracedCall> ParseLine(std::string_view line) {
  size_t at = 0;
  while (at < line.size() && IsDigit(line[at])) ++at;
  if (at == 0) return std::nullopt;
  while (at < line.size() && line[at] == ' ') ++at;
  size_t nameStart = at;
  while (at < line.size() && IsNameChar(line[at])) ++at;
  if (at == nameStart || at >= line.size() || line[at] != '(') return std::nullopt;
  // The result never holds " = ", while a quoted argument may: the last one is the result's.
  size_t equals = line.rfind(" = ");
  if (equals == std::string_view::npos || equals <= at) return std::nullopt;
  size_t close = equals;
  while (close > at && line[close - 1] == ' ') --close;
  if (close <= at + 1 || line[close - 1] != ')') return std::nullopt;
  TracedCall call;
  call.Name = std::string(line.substr(nameStart, at - nameStart));
  call.Args = std::string(line.substr(at + 1, close - 1 - (at + 1)));
  call.Result = std::string(line.substr(equals + 3));
  call.Line = std::string(line);
  return call;
}

bool IsCallLine(std::string_view line) { return ParseLine(line).has_value(); }

}  // namespace

std::vector<TracedCall> ParseTrace(std::string_view text) {
  std::vector<TracedCall> calls;
  std::map<std::string, unsigned> seen;
  for (std::string_view line : Lines(text)) {
    std::optional<TracedCall> call = ParseLine(line);
    if (!call) continue;
    call->Occurrence = ++seen[call->Name];
    calls.push_back(std::move(*call));
  }
  return calls;
}

std::optional<size_t> CallsBeforeMain(std::string_view text) {
  // Each call line is followed by its frames (" > /path/binary(symbol+0x38) [0x2298]"); the
  // parenthesis keeps __libc_start_main and the like from counting.
  size_t calls = 0;
  for (std::string_view line : Lines(text)) {
    if (IsCallLine(line)) {
      ++calls;
    } else if (calls > 0 && line.substr(0, 2) == " >" &&
               line.find("(main+0x") != std::string_view::npos) {
      return calls - 1;
    }
  }
  return std::nullopt;
}

int TracedProcess(std::string_view text) {
  int pid = 0;
  for (size_t i = 0; i < text.size() && IsDigit(text[i]) && pid < 100'000'000; ++i)
    pid = pid * 10 + (text[i] - '0');
  return pid;
}

int DescriptorArgument(const TracedCall& call) {
  const std::string& args = call.Args;
  size_t end = 0;
  while (end < args.size() && IsDigit(args[end])) ++end;
  if (end == 0 || end > 6 || (end < args.size() && args[end] != ',')) return -1;
  return std::atoi(args.substr(0, end).c_str());
}

std::optional<long long> ReturnValue(const TracedCall& call) {
  const std::string& result = call.Result;
  if (result.empty() || result[0] == '?') return std::nullopt;
  char* end = nullptr;
  long long value = std::strtoll(result.c_str(), &end, 0);
  if (end == result.c_str()) return std::nullopt;
  return value;
}

std::string QuotedArgument(const TracedCall& call) {
  const std::string& args = call.Args;
  size_t open = args.find('"');
  if (open == std::string::npos) return {};
  size_t at = open + 1;
  while (at < args.size() && args[at] != '"') at += args[at] == '\\' ? 2 : 1;
  return args.substr(open + 1, (at < args.size() ? at : args.size()) - open - 1);
}
