// Observers are few and rarely change; one mutex keeps tracing from several threads orderly.
#include "platform/Trace.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/URLParts.h"

namespace platform {
namespace {

// Hands each trace line to the registered observers, and prepares text for such lines by hiding
// secret values and escaping separators. The registry's mutex guards the observer list and stays
// locked while observers run, so an observer must not call trace itself, and removeTraceObserver
// waits for a running trace to finish.
struct Registry {
  std::mutex mutex;
  int nextId = 1;
  std::vector<std::pair<int, TraceObserver>> observers;
};

Registry& registry() {
  // Never destroyed: threads may still trace while the process exits.
  static Registry* r = new Registry;
  return *r;
}

}  // namespace

bool isSecretName(std::string_view name) {
  // Matches anywhere in the name, so "Monkey" and "design" count as secret too.
  std::string lower = asciiLowercase(std::string(name));
  for (const char* word : {"key", "token", "secret", "session", "sign"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

namespace {

// Redacts the "&"-separated items of `items`, appending to `out`.
void redactItems(std::string_view items, std::string& out) {
  size_t pos = 0;
  while (true) {
    size_t amp = items.find('&', pos);
    std::string_view item = items.substr(pos, amp == std::string_view::npos ? amp : amp - pos);
    size_t eq = item.find('=');
    // The first '=' divides an item, so "token=a=b" keeps only "token=" before the ellipsis; an
    // item without '=' is copied whole.
    if (eq != std::string_view::npos && isSecretName(item.substr(0, eq))) {
      out.append(item.substr(0, eq + 1));
      out.append("\xE2\x80\xA6");
    } else {
      out.append(item);
    }
    if (amp == std::string_view::npos) break;
    out.push_back('&');
    pos = amp + 1;
  }
}

}  // namespace

void trace(std::string_view kind, std::string_view detail) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& entry : r.observers) entry.second(kind, detail);
}

int addTraceObserver(TraceObserver observer) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Ids are not reused, so removing one twice cannot hit a later observer.
  int id = r.nextId++;
  r.observers.emplace_back(id, std::move(observer));
  return id;
}

void removeTraceObserver(int id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  std::erase_if(r.observers, [id](const auto& entry) { return entry.first == id; });
}

std::string traceField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      // Escaped too, so that a backslash followed by 'n' in the text stays distinct from a line
      // feed.
      case '\\':
        out += "\\\\";
        break;
      case '|':
        out += "\\|";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string redactURL(std::string_view url) {
  // Cut first, so that a '?' inside the fragment is not taken for the start of the query.
  url = url.substr(0, url.find('#'));
  std::string out;
  out.reserve(url.size());
  size_t q = url.find('?');
  size_t start;
  if (q != std::string_view::npos) {
    start = q + 1;
  } else {
    size_t sep = url.find("://");
    if (sep == std::string_view::npos) return std::string(url);
    start = sep + 3;
  }
  out.append(url.substr(0, start));
  redactItems(url.substr(start), out);
  return out;
}

std::string traceURL(std::string_view url) {
  return traceField(redactURL(url));
}

}  // namespace platform
