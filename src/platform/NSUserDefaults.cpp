// Writes are small and rare, so each change is written through rather than batched: nothing is
// lost when the process ends abruptly. The temporary file is unique per write, so two processes
// writing at once cannot interleave their bytes; the last rename wins.
#include "platform/NSUserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/Home.h"
#include "platform/Log.h"
#include "platform/NSBundle.h"
#include "platform/Plist.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Searches depth first, so [1, {"a": null}] counts as holding a null. toNode() would write such a
// null as an empty string, and it would come back as text.
bool holdsNull(const Value& v) {
  if (v.isNull()) return true;
  if (const auto* a = v.array()) {
    for (const Value& e : *a)
      if (holdsNull(e)) return true;
  }
  if (const auto* d = v.dictionary()) {
    for (const auto& [k, e] : *d)
      if (holdsNull(e)) return true;
  }
  return false;
}

// An empty path means memory-only values; loadIfNeeded() and store() both test for it.
fs::path preferencesFile() {
  const fs::path& root = Home::current().root();
  std::string id = NSBundle::main().identifier();
  if (root.empty() || !Home::canNameDirectory(id)) return {};
  return Home::current().preferences() / (id + ".plist");
}

bool writeAtomically(const fs::path& path, const std::string& bytes) {
  // The temporary file sits beside its target, so the rename stays within one file system and
  // replaces the old file in one step.
  std::string tmpl = path.string() + ".XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return false;
  fchmod(fd, 0600);
  size_t done = 0;
  // write() may take fewer bytes than asked: with 10 to write and 4 taken, the next turn offers
  // the remaining 6.
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The contents are flushed before the rename, so a crash cannot leave the final name on a
  // half-written file.
  bool ok = done == bytes.size() && fsync(fd) == 0;
  // close() stands first in the condition so that the descriptor is released even after a failed
  // step.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(tmpl.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmpl.c_str());
  return ok;
}

}  // namespace

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  static NSUserDefaults defaults;
  return defaults;
}

void NSUserDefaults::loadIfNeeded() {
  fs::path path = preferencesFile();
  // loaded_ tells "never read" from "memory only", since loadedPath_ is empty in both cases.
  if (loaded_ && path == loadedPath_) return;
  loaded_ = true;
  dirty_ = false;
  loadedPath_ = path;
  values_.clear();
  if (path.empty()) return;
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  std::ifstream f(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << f.rdbuf();
  std::optional<Value> v = f ? parsePlist(bytes.str()) : std::nullopt;
  if (v && v->dictionary()) {
    values_ = std::move(*v->dictionary());
    return;
  }
  // Moved away here because the next store() would otherwise replace the file.
  fs::path aside = path;
  aside += ".unreadable";
  fs::rename(path, aside, ec);
  NSLog("NSUserDefaults: %s is not a property list; set aside as %s", path.c_str(), aside.c_str());
}

bool NSUserDefaults::store() {
  if (loadedPath_.empty()) {
    dirty_ = false;
    return true;
  }
  // The whole dictionary is written each time; dirty_ stays set after a failure so that a later
  // call tries again.
  dirty_ = !writeAtomically(loadedPath_, writePlistBinary(Value(values_)));
  if (dirty_) NSLog("NSUserDefaults: could not write %s", loadedPath_.c_str());
  return !dirty_;
}

std::optional<Value> NSUserDefaults::objectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  loadIfNeeded();
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// Takes no lock itself: objectForKey() does, and mutex_ is not recursive.
std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) {
  std::optional<Value> v = objectForKey(key);
  if (v && v->isBool()) return std::string(v->asBool() ? "1" : "0");  // an NSNumber on iOS
  if (!v || !(v->isString() || v->isNumber())) return std::nullopt;
  return v->asString();
}

bool NSUserDefaults::setObject(const Value& value, const std::string& key) {
  if (holdsNull(value)) {
    NSLog("NSUserDefaults: a null marker cannot be stored (key %s)", key.c_str());
    return false;
  }
  std::lock_guard lock(mutex_);
  loadIfNeeded();
  values_[key] = value;
  // The result tells that the value was accepted; a failed write shows only in dirty_ and
  // synchronize().
  store();
  return true;
}

void NSUserDefaults::removeObjectForKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  loadIfNeeded();
  // Removing an absent key writes nothing unless an earlier write is still pending.
  if (values_.erase(key) || dirty_) store();
}

bool NSUserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  // Must come before the test of dirty_, which a changed path resets.
  loadIfNeeded();
  return dirty_ ? store() : true;
}

fs::path NSUserDefaults::path() const {
  return preferencesFile();
}

void NSUserDefaults::reset() {
  std::lock_guard lock(mutex_);
  loaded_ = false;
  dirty_ = false;
  loadedPath_.clear();
  values_.clear();
}

}  // namespace platform
