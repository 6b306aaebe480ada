// The errors each system call is failed with in the fault runs, and the failure numbers the
// tool reports for the errors of its transfers.
#pragma once

#include <string_view>
#include <vector>

// The errors a call of this name can really return once the tool runs; a name the table does
// not know gets a default pair, so that a call new to the tool is failed too. Empty for the
// calls that are never failed (exit_group, brk, ...).
std::vector<std::string_view> ErrorsToInject(std::string_view call);

// EINTR without a break and EAGAIN say "not now": the tool has to try again.
bool AsksForRetry(std::string_view error);

// The failure numbers of a failed read (161 for an I/O error, 100 otherwise) and of a failed
// write or close (160 for an I/O error, 150 for a read-only medium, 101 otherwise).
int ReadFailureFor(std::string_view error);
int WriteFailureFor(std::string_view error);
