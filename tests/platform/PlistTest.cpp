// Property lists from outside: nesting as deep as the readers accept, hostile nesting refused
// before it reaches libplist's recursion (plain files, keyed archives, keychain items).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/Home.h"
#include "platform/NSKeyedArchiver.h"
#include "platform/NSKeyedUnarchiver.h"
#include "platform/Plist.h"
#include "platform/Security.h"
#include "support/TestSupport.h"

using namespace platform;
using namespace std::string_literals;

namespace {

// Feeds the plist readers and writers data nested to chosen depths, and binary files whose
// structure is broken. nestedXml and nestedBinary write the bytes without libplist, so they can go
// deeper than the writers allow; nestedValue builds the same shape in memory, and arrayDepth
// counts it back after reading. The parsing tests compare plistNestingWithin, the check on raw
// bytes, with what parsePlist then does. The last two tests send the same deep bytes through keyed
// archives and a keychain database.
std::string nestedXml(int levels, const std::string& open = "<array>",
                      const std::string& close = "</array>") {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">";
  for (int i = 0; i < levels; ++i) s += open;
  s += "<string>x</string>";
  for (int i = 0; i < levels; ++i) s += close;
  return s + "</plist>\n";
}

// Writes the lowest `bytes` bytes of v, most significant first: 2 in 4 bytes is 00 00 00 02.
void bigEndian(std::string& out, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A binary plist from its objects (each its encoded bytes), object 0 the root.
std::string binaryPlist(const std::vector<std::string>& objects) {
  std::string s = "bplist00";
  std::vector<uint64_t> offsets;
  for (const auto& o : objects) {
    // Offsets count from the start of the file, magic included, so the first object is at 8.
    offsets.push_back(s.size());
    s += o;
  }
  const uint64_t table = s.size();
  for (uint64_t off : offsets) bigEndian(s, off, 4);
  // The trailer has to be exactly 32 bytes: 6 zeros, the two sizes, then object count, root index
  // and table offset at 8 bytes each. The sizes of 4 must match the widths written for offsets
  // above and for references in arrayOf.
  s += std::string(6, '\0');
  s += '\x04';  // offset size
  s += '\x04';  // reference size
  bigEndian(s, objects.size(), 8);
  bigEndian(s, 0, 8);
  bigEndian(s, table, 8);
  return s;
}

// A one-element array referring to object `ref`.
std::string arrayOf(uint32_t ref) {
  // The high half of the marker, A, means array and the low half is the element count, here 1.
  std::string o = "\xA1";
  bigEndian(o, ref, 4);
  return o;
}

// `levels` arrays, one inside the other, around the string "x".
std::string nestedBinary(int levels) {
  std::vector<std::string> objects;
  // Each array refers to the next object, so 3 levels run 0 to 1 to 2 to 3, where 3 is the string
  // added after the loop.
  for (int i = 0; i < levels; ++i) objects.push_back(arrayOf(static_cast<uint32_t>(i + 1)));
  objects.push_back("\x51x");
  return binaryPlist(objects);
}

// Works from the inside out, moving the value so far into a new array at each step instead of
// copying it. Zero levels give the bare string.
Value nestedValue(int levels) {
  Value v("x");
  for (int i = 0; i < levels; ++i) {
    Value::Array a;
    a.push_back(std::move(v));
    v = Value(std::move(a));
  }
  return v;
}

// Walks down in a loop, so depth costs no stack. A chain that ends in anything but the string "x",
// such as an empty or two-element array, gives -1, so damaged content cannot pass as the right
// depth.
int arrayDepth(const Value& v) {
  int n = 0;
  const Value* p = &v;
  while (p->array() && p->array()->size() == 1) {
    p = &p->array()->front();
    ++n;
  }
  return p->isString() && *p->string() == "x" ? n : -1;
}

TEST(PlistTest, NestingUpToTheLimitIsReadDeeperIsRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    int depth;  // -1: refused
  } cases[] = {
      {"xml at the limit", nestedXml(kMaxPlistDepth), kMaxPlistDepth},
      {"xml one past", nestedXml(kMaxPlistDepth + 1), -1},
      {"xml 200000 levels", nestedXml(200000), -1},
      {"binary at the limit", nestedBinary(kMaxPlistDepth), kMaxPlistDepth},
      {"binary one past", nestedBinary(kMaxPlistDepth + 1), -1},
      {"binary 100000 levels", nestedBinary(100000), -1},
      // Markup that could hide levels from a careless count.
      {"quoted self-closing", nestedXml(200000, "<array a=\"/>\">"), -1},
      {"closing tags in comments", nestedXml(200000, "<array><!-- </array> -->"), -1},
      {"closing tags in CDATA", nestedXml(200000, "<array><![CDATA[</array>]]>"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The check on the bytes and the parser have to give the same verdict; the limit itself is
    // still accepted.
    EXPECT_EQ(plistNestingWithin(c.bytes), c.depth >= 0);
    auto v = parsePlist(c.bytes);
    ASSERT_EQ(v.has_value(), c.depth >= 0);
    if (v) {
      EXPECT_EQ(arrayDepth(*v), c.depth);
    }
  }
  // Dictionaries count as levels too.
  std::string dicts = nestedXml(kMaxPlistDepth, "<dict><key>k</key>", "</dict>");
  EXPECT_TRUE(parsePlist(dicts));
  EXPECT_FALSE(parsePlist(nestedXml(kMaxPlistDepth + 1, "<dict><key>k</key>", "</dict>")));
}

TEST(PlistTest, BinaryStructureIsCheckedWithoutRecursion) {
  // Shared objects are measured once; a chain through them still counts in full.
  std::vector<std::string> shared{"\xA2"};
  // Object 0 refers twice to object 1, which leads through 2 to the string. That is two levels,
  // however often object 1 is used.
  bigEndian(shared[0], 1, 4);
  bigEndian(shared[0], 1, 4);
  shared.push_back(arrayOf(2));
  shared.push_back("\x51x");
  EXPECT_TRUE(plistNestingWithin(binaryPlist(shared)));
  std::vector<std::string> wide;
  for (int i = 0; i < 400; ++i) {  // each level twice over the next: 2^400 paths, 400 levels
    std::string o = "\xA2";
    bigEndian(o, static_cast<uint32_t>(i + 1), 4);
    bigEndian(o, static_cast<uint32_t>(i + 1), 4);
    wide.push_back(o);
  }
  wide.push_back("\x51x");
  EXPECT_TRUE(plistNestingWithin(binaryPlist(wide)));
  // The same 400 levels pass under the default limit and fail with a limit of 399, so the depth is
  // counted exactly. Following each path separately would never finish.
  EXPECT_FALSE(plistNestingWithin(binaryPlist(wide), 399));

  // In the key cases D1 is a dictionary with one pair, whose key is object 1 and value object 2.
  // The s suffix keeps the NUL bytes, and the marker 53 stands in its own literal because the
  // letter a after it would be read as another hex digit.
  struct Case {
    const char* what;
    std::string bytes;
  } refused[] = {
      {"array holding itself", binaryPlist({arrayOf(0)})},
      {"two arrays in a loop", binaryPlist({arrayOf(1), arrayOf(0)})},
      {"reference past the objects", binaryPlist({arrayOf(7)})},
      {"count past the end", binaryPlist({"\xAF\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"})},
      {"trailer only", "bplist00" + std::string(32, '\0')},
      {"key with a NUL", binaryPlist({"\xD1\x00\x00\x00\x01\x00\x00\x00\x02"s,
                                      "\x53"
                                      "a\0b"s,
                                      "\x51x"})},
      {"key with a zero UTF-16 unit",
       binaryPlist({"\xD1\x00\x00\x00\x01\x00\x00\x00\x02"s, "\x61\0\0"s, "\x51x"})},
      {"key not a string",
       binaryPlist({"\xD1\x00\x00\x00\x01\x00\x00\x00\x02"s, "\x10\x05", "\x51x"})},
  };
  // The same dictionary with a plain key is read.
  auto ok = parsePlist(binaryPlist({"\xD1\x00\x00\x00\x01\x00\x00\x00\x02"s,
                                    "\x53"
                                    "a-b"s,
                                    "\x51x"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, Value(Value::Dictionary{{"a-b", Value("x")}}));
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(plistNestingWithin(c.bytes));
    EXPECT_FALSE(parsePlist(c.bytes));
  }
  std::string cut = nestedBinary(3);
  for (size_t n = 0; n < cut.size(); ++n) EXPECT_FALSE(parsePlist(cut.substr(0, n))) << n;
}

TEST(PlistTest, WritingRefusesValuesNestedTooDeeply) {
  testsupport::TempDir dir;
  Value ok = nestedValue(kMaxPlistDepth);
  for (bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "xml");
    std::string bytes = binary ? writePlistBinary(ok) : writePlistXml(ok);
    auto back = parsePlist(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(arrayDepth(*back), kMaxPlistDepth);
    Value deep = nestedValue(kMaxPlistDepth + 1);
    // An empty string is how both writers report a refusal.
    EXPECT_EQ(binary ? writePlistBinary(deep) : writePlistXml(deep), "");
    EXPECT_FALSE(writePlistFile(dir / "deep.plist", deep, binary));
    // The refusal has to leave no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "deep.plist"));
  }
}

TEST(PlistTest, KeyedArchivesRefuseHostileNesting) {
  EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(nestedBinary(100000)));
  EXPECT_FALSE(NSKeyedUnarchiver::unarchiveCodingObjectWithData(nestedBinary(100000)));
  // Plain values nest as deeply as they are read back, and no deeper.
  Value fits = nestedValue(255);
  auto back =
      NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(fits));
  ASSERT_TRUE(back);
  EXPECT_EQ(arrayDepth(*back), 255);
  EXPECT_EQ(NSKeyedArchiver::archivedDataWithRootObject(nestedValue(256)), "");
}

TEST(PlistTest, KeychainItemWithHostileAttributesIsSkipped) {
  testsupport::TempDir home;
  SecKeychainReset();
  // Puts the keychain database under the temporary directory, where the test can open it directly.
  ASSERT_TRUE(Home::current().setRoot(home.path()));
  // The add and the later searches start from the same class, account and service, so a search
  // that finds nothing is not due to a differing query.
  auto item = [](const std::string& account) {
    Value q = Value::Dictionary{};
    q.set(kSecClass, kSecClassGenericPassword);
    q.set(kSecAttrAccount, account);
    q.set(kSecAttrService, "svc");
    return q;
  };
  for (const char* account : {"bad", "good"}) {
    Value add = item(account);
    add.set(kSecValueData, Value::Data{account});
    ASSERT_EQ(SecItemAdd(add, nullptr), errSecSuccess);
  }
  {
    // Writes to the database behind the keychain functions, as they would not store such
    // attributes themselves. The statement is finalized before the close because SQLite will not
    // close a connection that still has one open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Home::current().keychainPath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "UPDATE genp SET attrs = ? WHERE acct = 'bad'", -1, &s, nullptr),
        SQLITE_OK);
    const std::string deep = nestedBinary(100000);
    sqlite3_bind_blob(s, 1, deep.data(), static_cast<int>(deep.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
  Value out;
  Value find = item("good");
  find.set(kSecReturnData, true);
  EXPECT_EQ(SecItemCopyMatching(find, &out), errSecSuccess);
  EXPECT_EQ(out, Value(Value::Data{"good"}));
  find = item("bad");
  find.set(kSecReturnData, true);
  // The damaged row counts as absent: the search reports not found, while the good item beside it
  // was still returned above.
  EXPECT_EQ(SecItemCopyMatching(find, &out), errSecItemNotFound);
  SecKeychainReset();
}

}  // namespace
