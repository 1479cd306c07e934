// Keyed archives: value and coded-object round trips, an archive laid out by hand as Foundation
// writes one, and malformed archives (each must be refused, never crash).
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>

#include "platform/NSKeyedArchiver.h"
#include "platform/NSKeyedUnarchiver.h"
#include "platform/Plist.h"

using namespace platform;

namespace {

// Checks the archiver and unarchiver against each other and against plist trees assembled by hand.
// Account is the coded object: encodeWithCoder writes its fields under string keys, and decode,
// registered under the class name found in the archive, reads them back. For layouts the round
// trips don't reach, archive(), uids(), cls() and container() build libplist nodes in which a UID
// is a position in the $objects list. The decoder registry outlives a single test, so a test that
// replaces Account's entry has to put it back.
class Account : public NSCoding {
 public:
  std::string name;
  int64_t level = 0;
  bool vip = false;
  Value tags;
  std::string archiveClassName() const override { return "Account"; }
  // The keys and the kind of each call must match those in decode: a renamed key here would leave
  // decode without its name, and the archive would be refused.
  void encodeWithCoder(NSKeyedArchiver& c) const override {
    c.encodeObject(Value(name), "name");
    c.encodeInteger(level, "level");
    c.encodeBool(vip, "vip");
    c.encodeObject(tags, "tags");
  }
  // Builds the object from the keyed values. A name that is absent or not a string returns null,
  // which refuses the object, while absent tags become a nil Value.
  static std::shared_ptr<NSCoding> decode(NSKeyedUnarchiver& c) {
    auto a = std::make_shared<Account>();
    auto n = c.decodeObjectForKey("name");
    if (!n || !n->isString()) return nullptr;
    a->name = *n->string();
    a->level = c.decodeIntegerForKey("level");
    a->vip = c.decodeBoolForKey("vip");
    a->tags = c.decodeObjectForKey("tags").value_or(Value());
    return a;
  }
};

class NSKeyedArchiverTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The name must equal archiveClassName(), since
  // that string is what links archived data to this factory.
  static void SetUpTestSuite() { NSKeyedUnarchiver::registerClass("Account", Account::decode); }
};

TEST_F(NSKeyedArchiverTest, ValuesRoundTrip) {
  // Mixes the value kinds in one tree: a key containing dots, a nil inside an array, an empty
  // dictionary, and bytes starting with a zero. The explicit length 3 keeps that zero byte from
  // ending the string.
  Value nested = Value::Dictionary{{"com.example.game", "6F1C2A4E-8B3D"},
                                   {"list", Value::Array{1, -7, 2.5, true, "x", Value()}},
                                   {"bytes", Value::Data{std::string("\0\1\2", 3)}},
                                   {"empty", Value::Dictionary{}}};
  // 1 << 40 does not fit in 32 bits, so it shows that integers keep their full width. Value() is
  // nil as the root.
  for (const Value& v : {Value("text"), Value(""), Value(int64_t{1} << 40), Value(-3), Value(0.25),
                         Value(false), Value(Value::Array{}), Value(), nested}) {
    std::string bytes = NSKeyedArchiver::archivedDataWithRootObject(v);
    auto back = NSKeyedUnarchiver::unarchiveObjectWithData(bytes);
    // An archived nil comes back as a present optional holding a nil Value, so has_value() is what
    // separates it from a refused archive.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, v);
  }
}

TEST_F(NSKeyedArchiverTest, LayoutIsFoundations) {
  Value v = Value::Dictionary{{"k", "v"}};
  auto plist = parsePlist(NSKeyedArchiver::archivedDataWithRootObject(v));
  ASSERT_TRUE(plist);
  EXPECT_EQ(plist->stringFor("$archiver"), "NSKeyedArchiver");
  EXPECT_EQ(plist->find("$version")->asInteger(), 100000);
  const Value::Array& objects = *plist->find("$objects")->array();
  // Slot 0 is reserved for the nil marker, so UID 0 means nil and real objects start at 1.
  EXPECT_EQ(objects[0], Value("$null"));
  // Root dictionary, then its key and value, then its class.
  EXPECT_TRUE(objects[1].find("NS.keys") && objects[1].find("NS.objects"));
  EXPECT_EQ(objects[2], Value("k"));
  EXPECT_EQ(objects[3], Value("v"));
  EXPECT_EQ(objects[4].stringFor("$classname"), "NSDictionary");
}

TEST_F(NSKeyedArchiverTest, CodedObjectsRoundTrip) {
  auto a = std::make_shared<Account>();
  a->name = "star";
  a->level = 12;
  a->vip = true;
  a->tags = Value::Array{"a", "b"};
  auto b = std::make_shared<Account>();
  b->name = "moon";
  // The unarchiver returns the NSCoding base, so the cast also checks that the registered Account
  // factory made the object.
  auto one = std::dynamic_pointer_cast<Account>(NSKeyedUnarchiver::unarchiveCodingObjectWithData(
      NSKeyedArchiver::archivedDataWithRootObject(*a)));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->name, "star");
  EXPECT_EQ(one->level, 12);
  EXPECT_TRUE(one->vip);
  EXPECT_EQ(one->tags, a->tags);

  // The braced list picks the overload for several coded objects. b keeps its default level, vip
  // and nil tags, so an object with little set also goes through.
  std::string list = NSKeyedArchiver::archivedDataWithRootObject({a, b});
  auto many = NSKeyedUnarchiver::unarchiveCodingArrayWithData(list);
  ASSERT_TRUE(many);
  ASSERT_EQ(many->size(), 2u);
  EXPECT_EQ(std::dynamic_pointer_cast<Account>((*many)[1])->name, "moon");
  // A plain-value read refuses coded objects.
  EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(list));
}

// Builds an archive by hand: objects are plist nodes, `root` the top UID.
std::string archive(const std::vector<plist_t>& objects, plist_t root,
                    const char* archiver = "NSKeyedArchiver") {
  // libplist containers take ownership of the nodes put into them, so freeing top at the end frees
  // the whole tree, including the nodes passed in. A node can therefore go into one archive and
  // one place in it; sharing is expressed by repeating a UID.
  plist_t top = plist_new_dict();
  plist_dict_set_item(top, "$archiver", plist_new_string(archiver));
  plist_dict_set_item(top, "$version", plist_new_uint(100000));
  plist_t t = plist_new_dict();
  plist_dict_set_item(t, "root", root);
  plist_dict_set_item(top, "$top", t);
  plist_t objs = plist_new_array();
  for (plist_t o : objects) plist_array_append_item(objs, o);
  plist_dict_set_item(top, "$objects", objs);
  char* bin = nullptr;
  uint32_t len = 0;
  plist_to_bin(top, &bin, &len);
  // Binary plists contain zero bytes, so the string is built from the length. It copies the
  // buffer, which is then freed by libplist's own function.
  std::string out(bin, len);
  plist_to_bin_free(bin);
  plist_free(top);
  return out;
}

// Makes an array of references, not of values: uids({3, 3}) names object 3 twice. An empty list
// gives an empty array.
plist_t uids(std::initializer_list<uint64_t> list) {
  plist_t a = plist_new_array();
  for (uint64_t u : list) plist_array_append_item(a, plist_new_uid(u));
  return a;
}

// Describes a class the way archives do: its own name, then the chain from the class up to
// NSObject.
plist_t cls(const char* name) {
  plist_t c = plist_new_dict();
  plist_dict_set_item(c, "$classname", plist_new_string(name));
  plist_t list = plist_new_array();
  plist_array_append_item(list, plist_new_string(name));
  plist_array_append_item(list, plist_new_string("NSObject"));
  plist_dict_set_item(c, "$classes", list);
  return c;
}

// Leaving out keys gives the shape of an array, and leaving out both gives an object with a class
// and no contents. classUid must be the position at which the caller places the matching cls()
// node.
plist_t container(plist_t keys, plist_t objects, uint64_t classUid) {
  plist_t d = plist_new_dict();
  if (keys) plist_dict_set_item(d, "NS.keys", keys);
  if (objects) plist_dict_set_item(d, "NS.objects", objects);
  plist_dict_set_item(d, "$class", plist_new_uid(classUid));
  return d;
}

TEST_F(NSKeyedArchiverTest, HandMadeMutableDictionaryWithSharedString) {
  // {"a": "same", "b": "same"} with one shared string object and an NSMutableString.
  plist_t ms = plist_new_dict();
  // The second key is an object with its own class, not a bare string, so it must be unwrapped to
  // "b" before it can serve as a dictionary key.
  plist_dict_set_item(ms, "NS.string", plist_new_string("b"));
  plist_dict_set_item(ms, "$class", plist_new_uid(5));
  // Positions count from 0: 1 is the dictionary, 2 "a", 3 "same", 4 the mutable string, 5 and 6
  // the two classes. Keys {2, 4} paired with objects {3, 3} give a → same and b → same. Inserting
  // an object would shift the UIDs after it.
  std::string bytes = archive(
      {plist_new_string("$null"), container(uids({2, 4}), uids({3, 3}), 6), plist_new_string("a"),
       plist_new_string("same"), ms, cls("NSMutableString"), cls("NSMutableDictionary")},
      plist_new_uid(1));
  auto v = NSKeyedUnarchiver::unarchiveObjectWithData(bytes);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, Value(Value::Dictionary{{"a", "same"}, {"b", "same"}}));
  // nil root is nil, not an error.
  EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(
                archive({plist_new_string("$null")}, plist_new_uid(0))),
            Value());
}

TEST_F(NSKeyedArchiverTest, MalformedArchivesAreRefused) {
  // Makes a new node per call, because each archive frees the nodes it was given.
  auto null = [] { return plist_new_string("$null"); };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each archive breaks one rule and is otherwise well formed, so the refusal can be traced to
  // that rule. In "root not a uid", for example, object 1 exists but the root is a plain integer
  // 1. In the two-array loop, object 1 holds 2 and object 2 holds 1, so neither refers directly to
  // itself.
  Case cases[] = {
      {"uid past the objects", archive({null()}, plist_new_uid(9))},
      {"root not a uid", archive({null(), plist_new_string("x")}, plist_new_uint(1))},
      {"other archiver", archive({null(), plist_new_string("x")}, plist_new_uid(1), "Other")},
      {"array holding itself",
       archive({null(), container(nullptr, uids({1}), 2), cls("NSArray")}, plist_new_uid(1))},
      {"two arrays in a loop", archive({null(), container(nullptr, uids({2}), 3),
                                        container(nullptr, uids({1}), 3), cls("NSArray")},
                                       plist_new_uid(1))},
      {"keys and objects differ", archive({null(), container(uids({2}), uids({2, 2}), 3),
                                           plist_new_string("k"), cls("NSDictionary")},
                                          plist_new_uid(1))},
      {"number as key",
       archive({null(), container(uids({2}), uids({2}), 3), plist_new_uint(4), cls("NSDictionary")},
               plist_new_uid(1))},
      {"nil in an array",
       archive({null(), container(nullptr, uids({0}), 2), cls("NSArray")}, plist_new_uid(1))},
      {"class is not a class",
       archive({null(), container(nullptr, uids({}), 2), plist_new_string("NSArray")},
               plist_new_uid(1))},
      {"members not uids",
       archive({null(), container(nullptr, plist_new_string("x"), 2), cls("NSArray")},
               plist_new_uid(1))},
      {"unknown class",
       archive({null(), container(nullptr, nullptr, 2), cls("NSWhatever")}, plist_new_uid(1))},
      {"not a plist", "bplist00 not really"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The three entry points are tried on the same bytes, as a refusal by one says nothing about
    // the others.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(c.bytes));
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveCodingObjectWithData(c.bytes));
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveCodingArrayWithData(c.bytes));
  }
  // Every truncation of a good archive is refused.
  std::string good = NSKeyedArchiver::archivedDataWithRootObject(
      Value(Value::Dictionary{{"k", Value::Array{"v", 1}}}));
  // n = 0 is the empty string and the last n leaves off one byte, so the complete archive is not
  // among the inputs.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(good.substr(0, n))) << n;
  }
}

TEST_F(NSKeyedArchiverTest, FactoryRefusalFailsTheArchive) {
  auto a = std::make_shared<Account>();
  a->name = "x";
  std::string bytes = NSKeyedArchiver::archivedDataWithRootObject(*a);
  NSKeyedUnarchiver::registerClass("Account",
                                   [](NSKeyedUnarchiver& c) -> std::shared_ptr<NSCoding> {
                                     // The factory reports failure yet still returns an object.
                                     // The reported failure must win, or a half-decoded object
                                     // would reach the caller.
                                     c.failWithError();
                                     return std::make_shared<Account>();
                                   });
  EXPECT_FALSE(NSKeyedUnarchiver::unarchiveCodingObjectWithData(bytes));
  // Registering a name again replaces its factory. Restoring the real one keeps other tests
  // independent of the order they run in, and the same bytes then decode.
  NSKeyedUnarchiver::registerClass("Account", Account::decode);
  EXPECT_TRUE(NSKeyedUnarchiver::unarchiveCodingObjectWithData(bytes));
}

}  // namespace
