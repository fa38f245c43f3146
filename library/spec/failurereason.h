// FailureReason: what a failure that is not one of the library's own
// exceptions means to a user. Reading and parsing thousands of files may
// meet std::bad_alloc (a huge file on a machine short of memory) or another
// standard exception; such a failure is caught where the file it concerns
// is known, kept, and reported in its turn as a failure to read that file,
// never left to end the program.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace FailureReason {

// Runs `action`; returns what it threw, null when it returned.
std::exception_ptr capture(const std::function<void()> &action);

// Rethrows `failure` if it is one of the library's exceptions (its message
// says all); returns the reason to report for any other: "out of memory"
// for std::bad_alloc, the text of another std::exception, "unknown failure"
// for anything else.
// REQUIRES: `failure` is not null.
QString of(const std::exception_ptr &failure);

} // namespace FailureReason
