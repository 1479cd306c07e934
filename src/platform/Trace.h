// The trace: one line per thing a person watching the device would see or a test needs to
// follow ("KIND DETAIL"). Silent unless someone observes it; the host prints it with --trace and
// its events feed waits on it ("await"). Trace lines are logs: fields are escaped so that one
// item stays one line, and URLs are redacted before they are traced.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Emits one line to every observer, shown as "KIND DETAIL" ("KIND" alone when the detail is
// empty). Safe from any thread; observers run on the tracing thread.
void trace(std::string_view kind, std::string_view detail);

using TraceObserver = std::function<void(std::string_view kind, std::string_view detail)>;
// Returns an id for removeTraceObserver. An observer must not add or remove observers.
int addTraceObserver(TraceObserver observer);
void removeTraceObserver(int id);

// CR, LF, backslash and "|" written as \r, \n, \\ and \| so a field stays on its line and its
// "|" separators stay unambiguous.
std::string traceField(std::string_view text);

// A URL as it may appear in a log: the value of every item whose name contains "key", "token",
// "secret", "session" or "sign" (any case) becomes "…", the fragment is dropped, and the result
// is escaped as a field. Items are the "&"-separated parts of the query after the first "?", or,
// when there is no "?", of the text after "://".
std::string redactURL(std::string_view url);
// Whether an item of that name holds a secret: its name contains "key", "token", "secret",
// "session" or "sign" in any letter case.
bool isSecretName(std::string_view name);
std::string traceURL(std::string_view url);

}  // namespace platform
