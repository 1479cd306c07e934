// One SQLite connection per process, guarded by a mutex; a busy timeout covers a second process
// on the same home. Item attributes are kept as a binary property list beside the identifying
// columns, so that any attribute can be matched and returned.
#include "platform/Security.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Home.h"
#include "platform/Log.h"
#include "platform/Plist.h"

namespace platform {

namespace {

// With sqlite3_close_v2 a connection that still has unfinalized statements closes once the last of
// them is finalized, instead of refusing to close.
struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// A rowid of 0 marks an item not stored yet, which writeItem inserts; SQLite numbers the rows of
// this table from 1. attrs holds no control keys, so the class and the secret are never in it.
struct Item {
  int64_t rowid = 0;
  Value::Dictionary attrs;
  std::string data;
};

// Keys that steer a call or carry the secret. They are kept out of the stored attributes and out
// of matching, so asking for kSecReturnData does not narrow a search.
bool isControlKey(const std::string& k) {
  return k == kSecClass || k == kSecValueData || k == kSecReturnData || k == kSecReturnAttributes ||
         k == kSecMatchLimit;
}

// A missing attribute becomes "" rather than NULL, because SQLite treats NULLs as distinct in a
// UNIQUE constraint. Adding account "a", service "s" without an access group twice gives ("a",
// "s", "") both times, and the second insert is refused.
std::string identity(const Value::Dictionary& attrs, const char* key) {
  auto it = attrs.find(key);
  return it != attrs.end() && it->second.string() ? *it->second.string() : std::string();
}

class Store {
 public:
  static Store& shared() {
    static Store store;
    return store;
  }

  // Callers lock this before db() or close(), which take no lock themselves, and hold it while
  // they use the returned handle: a later db() call under another home closes that connection.
  std::mutex mutex;

  // Opens the current home's database if needed; null when it cannot be opened.
  sqlite3* db() {
    std::filesystem::path path = Home::current().keychainPath();
    if (Home::current().root().empty()) return nullptr;
    // The connection is reused only while the home's keychain path stays the same; after a switch
    // of home the old one is closed and the new database opened.
    if (db_ && path == path_) return db_.get();
    db_.reset();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Applied on each open, so a directory that already existed with wider permissions is narrowed
    // too.
    chmod(path.parent_path().c_str(), 0700);
    // Create the file ourselves so that it is never readable by others, whatever the umask.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      NSLog("Keychain: cannot create %s", path.c_str());
      return nullptr;
    }
    // The mode given to open counts only when the file is created; this also narrows a file that
    // was there before.
    fchmod(fd, 0600);
    ::close(fd);
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE SQLite never makes the main file itself, so the one prepared
    // above must exist. A zero-length file opens as an empty database.
    int rc =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // Owned before rc is checked, since SQLite usually hands back a handle even when opening
    // fails, and that handle must be closed as well.
    std::unique_ptr<sqlite3, DbClose> db(raw);
    if (rc != SQLITE_OK) {
      NSLog("Keychain: cannot open %s", path.c_str());
      return nullptr;
    }
    sqlite3_busy_timeout(db.get(), 5000);
    // The UNIQUE constraint is what detects duplicates: neither adding nor updating looks for an
    // existing identity first. The three text columns serve that check, while searches compare the
    // attributes unpacked from attrs.
    const char* schema =
        "CREATE TABLE IF NOT EXISTS genp ("
        " rowid INTEGER PRIMARY KEY, acct TEXT NOT NULL, svce TEXT NOT NULL, agrp TEXT NOT NULL,"
        " attrs BLOB NOT NULL, data BLOB NOT NULL, UNIQUE(acct, svce, agrp))";
    if (sqlite3_exec(db.get(), schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
      NSLog("Keychain: cannot prepare %s", path.c_str());
      return nullptr;
    }
    // Kept only once the schema is in place. After any earlier failure db_ stays null, so the next
    // call tries again from the start.
    db_ = std::move(db);
    path_ = path;
    return db_.get();
  }

  void close() { db_.reset(); }

 private:
  std::unique_ptr<sqlite3, DbClose> db_;
  std::filesystem::path path_;
};

// Gives null when the SQL cannot be prepared; callers test for that before binding or stepping.
Stmt prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  return Stmt(s);
}

// The query's search attributes; empty optional when the query is malformed.
std::optional<Value::Dictionary> searchAttributes(const Value& query) {
  const Value::Dictionary* q = query.dictionary();
  if (!q) return std::nullopt;
  auto cls = query.stringFor(kSecClass);
  if (!cls || *cls != kSecClassGenericPassword) return std::nullopt;
  Value::Dictionary attrs;
  for (const auto& [k, v] : *q) {
    if (isControlKey(k)) continue;
    // Identity attributes must be text, because identity() would turn any other type into "" and
    // make different items collide.
    if ((k == kSecAttrAccount || k == kSecAttrService || k == kSecAttrAccessGroup) &&
        !v.isString()) {
      return std::nullopt;
    }
    attrs[k] = v;
  }
  return attrs;
}

// Empty for a value that is neither data nor text, which callers report as errSecParam.
std::optional<std::string> valueData(const Value& v) {
  if (const auto* d = v.data()) return d->bytes;
  if (const auto* s = v.string()) return *s;
  return std::nullopt;
}

// Every search attribute must be present and equal; extra attributes on the item are ignored. A
// search for service "s" alone finds all accounts of that service, and an empty search matches
// every item. An attribute the item lacks does not match a search for "", although its identity
// column holds "".
bool matches(const Item& item, const Value::Dictionary& search) {
  for (const auto& [k, v] : search) {
    auto it = item.attrs.find(k);
    if (it == item.attrs.end() || !(it->second == v)) return false;
  }
  return true;
}

std::optional<std::vector<Item>> loadItems(sqlite3* db) {
  Stmt s = prepare(db, "SELECT rowid, attrs, data FROM genp ORDER BY rowid");
  if (!s) return std::nullopt;
  std::vector<Item> items;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    Item item;
    item.rowid = sqlite3_column_int64(s.get(), 0);
    auto blob = [&](int col) {
      // The pointer lasts only until the next step, so the bytes are copied out. SQLite returns
      // null for a zero-length blob, which becomes an empty string here.
      const void* p = sqlite3_column_blob(s.get(), col);
      int n = sqlite3_column_bytes(s.get(), col);
      return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n))
                        : std::string();
    };
    auto attrs = parsePlist(blob(1));
    if (attrs && attrs->dictionary()) item.attrs = *attrs->dictionary();
    item.data = blob(2);
    items.push_back(std::move(item));
  }
  // Stopping on anything but SQLITE_DONE means the list may be incomplete, so none of it is
  // returned and the caller reports errSecIO.
  if (rc != SQLITE_DONE) return std::nullopt;
  return items;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes. writeItem passes temporaries that are gone before
// the statement is stepped.
bool bindText(sqlite3_stmt* s, int i, const std::string& t) {
  return sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
}
bool bindBlob(sqlite3_stmt* s, int i, const std::string& b) {
  return sqlite3_bind_blob(s, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT) ==
         SQLITE_OK;
}

// Writes an item (insert when rowid is 0). SQLITE_CONSTRAINT means a duplicate identity.
int writeItem(sqlite3* db, const Item& item) {
  // Both statements number their first five parameters alike, so the binds below serve either; ?6
  // exists only in the update.
  Stmt s = prepare(db, item.rowid ? "UPDATE genp SET acct=?1, svce=?2, agrp=?3, attrs=?4, data=?5 "
                                    "WHERE rowid=?6"
                                  : "INSERT INTO genp (acct, svce, agrp, attrs, data) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!s) return SQLITE_ERROR;
  bindText(s.get(), 1, identity(item.attrs, kSecAttrAccount));
  bindText(s.get(), 2, identity(item.attrs, kSecAttrService));
  bindText(s.get(), 3, identity(item.attrs, kSecAttrAccessGroup));
  bindBlob(s.get(), 4, writePlistBinary(Value(item.attrs)));
  bindBlob(s.get(), 5, item.data);
  if (item.rowid) sqlite3_bind_int64(s.get(), 6, item.rowid);
  int rc = sqlite3_step(s.get());
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Value resultFor(const Item& item, bool wantData, bool wantAttrs) {
  // Data alone comes back bare. SecItemCopyMatching also gets here when neither form was asked
  // for; it then uses the value only to count a match.
  if (!wantAttrs) return Value(Value::Data{item.data});
  Value::Dictionary d = item.attrs;
  // The class was stripped before storing, so it is put back for the caller.
  d[kSecClass] = kSecClassGenericPassword;
  if (wantData) d[kSecValueData] = Value::Data{item.data};
  return Value(std::move(d));
}

struct Transaction {
  explicit Transaction(sqlite3* db) : db(db) {
    // IMMEDIATE takes the write lock at the start, so another process cannot change the rows
    // between loadItems and the writes based on them.
    ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~Transaction() {
    // Leaving without commit(), by an early return or an exception, rolls back. Nothing is ended
    // when BEGIN itself failed.
    if (ok) sqlite3_exec(db, committed ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool commit() {
    committed = true;
    return true;
  }
  sqlite3* db;
  bool ok = false;
  bool committed = false;
};

// Runs `edit` over every stored item inside one write transaction, committed only when the
// edit succeeds.
template <typename Edit>
OSStatus inWriteTransaction(Edit edit) {
  Store& store = Store::shared();
  std::lock_guard lock(store.mutex);
  sqlite3* db = store.db();
  if (!db) return errSecIO;
  // Declared after the lock, so the transaction ends before the mutex is released.
  Transaction tx(db);
  if (!tx.ok) return errSecIO;
  auto items = loadItems(db);
  if (!items) return errSecIO;
  OSStatus status = edit(db, *items);
  if (status == errSecSuccess) tx.commit();
  return status;
}

}  // namespace

OSStatus SecItemAdd(const Value& attributes, Value* result) {
  auto attrs = searchAttributes(attributes);
  if (!attrs) return errSecParam;
  Item item;
  item.attrs = std::move(*attrs);
  // The secret is optional; without it the item is stored with empty data.
  if (const Value* v = attributes.find(kSecValueData)) {
    auto bytes = valueData(*v);
    if (!bytes) return errSecParam;
    item.data = std::move(*bytes);
  }
  Store& store = Store::shared();
  std::lock_guard lock(store.mutex);
  sqlite3* db = store.db();
  if (!db) return errSecIO;
  // A single INSERT is atomic by itself, so no explicit transaction is needed here.
  int rc = writeItem(db, item);
  if (rc == SQLITE_CONSTRAINT) return errSecDuplicateItem;
  if (rc != SQLITE_OK) return errSecIO;
  bool wantData = attributes.find(kSecReturnData) && attributes.find(kSecReturnData)->asBool();
  bool wantAttrs =
      attributes.find(kSecReturnAttributes) && attributes.find(kSecReturnAttributes)->asBool();
  if (result && (wantData || wantAttrs)) *result = resultFor(item, wantData, wantAttrs);
  return errSecSuccess;
}

OSStatus SecItemUpdate(const Value& query, const Value& attributesToUpdate) {
  auto search = searchAttributes(query);
  const Value::Dictionary* changes = attributesToUpdate.dictionary();
  if (!search || !changes) return errSecParam;
  // An empty optional leaves the stored secret alone, while an engaged but empty string replaces
  // it with nothing. All changes are checked before the database is touched.
  std::optional<std::string> newData;
  for (const auto& [k, v] : *changes) {
    if (k == kSecValueData) {
      newData = valueData(v);
      if (!newData) return errSecParam;
    } else if (isControlKey(k) ||
               ((k == kSecAttrAccount || k == kSecAttrService || k == kSecAttrAccessGroup) &&
                !v.isString())) {
      return errSecParam;
    }
  }
  return inWriteTransaction([&](sqlite3* db, std::vector<Item>& items) -> OSStatus {
    bool any = false;
    for (Item& item : items) {
      if (!matches(item, *search)) continue;
      any = true;
      // Changes are merged in: attributes not named keep their stored values.
      for (const auto& [k, v] : *changes) {
        if (k != kSecValueData) item.attrs[k] = v;
      }
      if (newData) item.data = *newData;
      int rc = writeItem(db, item);
      // With accounts "a" and "b" in service "s", setting the account to "c" for the whole service
      // writes the first item, then fails on the second, and the first goes back to "a".
      if (rc == SQLITE_CONSTRAINT) return errSecDuplicateItem;  // rolled back
      if (rc != SQLITE_OK) return errSecIO;
    }
    return any ? errSecSuccess : errSecItemNotFound;
  });
}

OSStatus SecItemDelete(const Value& query) {
  auto search = searchAttributes(query);
  if (!search) return errSecParam;
  return inWriteTransaction([&](sqlite3* db, std::vector<Item>& items) -> OSStatus {
    Stmt del = prepare(db, "DELETE FROM genp WHERE rowid=?1");
    if (!del) return errSecIO;
    bool any = false;
    for (const Item& item : items) {
      if (!matches(item, *search)) continue;
      any = true;
      // A statement that has been stepped must be reset before it can be bound again; on the first
      // round this does nothing.
      sqlite3_reset(del.get());
      sqlite3_bind_int64(del.get(), 1, item.rowid);
      if (sqlite3_step(del.get()) != SQLITE_DONE) return errSecIO;
    }
    return any ? errSecSuccess : errSecItemNotFound;
  });
}

OSStatus SecItemCopyMatching(const Value& query, Value* result) {
  auto search = searchAttributes(query);
  if (!search) return errSecParam;
  std::string limit = query.stringFor(kSecMatchLimit).value_or(kSecMatchLimitOne);
  if (limit != kSecMatchLimitOne && limit != kSecMatchLimitAll) return errSecParam;
  bool wantData = query.find(kSecReturnData) && query.find(kSecReturnData)->asBool();
  bool wantAttrs = query.find(kSecReturnAttributes) && query.find(kSecReturnAttributes)->asBool();
  std::optional<std::vector<Item>> items;
  {
    Store& store = Store::shared();
    std::lock_guard lock(store.mutex);
    sqlite3* db = store.db();
    if (!db) return errSecIO;
    // Matching works on copies, so the lock is needed only while loading.
    items = loadItems(db);
  }
  if (!items) return errSecIO;
  Value::Array found;
  for (const Item& item : *items) {
    if (!matches(item, *search)) continue;
    found.push_back(resultFor(item, wantData, wantAttrs));
    // Items come in rowid order, so a limit of one gives the match with the lowest rowid.
    if (limit == kSecMatchLimitOne) break;
  }
  if (found.empty()) return errSecItemNotFound;
  // A limit of all gives an array even for a single match; a limit of one gives the bare value.
  if (result && (wantData || wantAttrs)) {
    *result = limit == kSecMatchLimitOne ? std::move(found.front()) : Value(std::move(found));
  }
  return errSecSuccess;
}

void SecKeychainReset() {
  Store& store = Store::shared();
  std::lock_guard lock(store.mutex);
  store.close();
}

}  // namespace platform
