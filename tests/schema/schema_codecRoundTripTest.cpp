// Encoding then decoding a message of every field kind.
#include <gtest/gtest.h>

#include "schema/schemaTestSupport.h"

using namespace schematest;

TEST(schema_codecRoundTripTest, EncodeDecodeRoundTripOfEveryKind) {
  Bundle b(everyKindBundle());
  const struct schema_type* t = b.type("All");
  Msg m{{"i", int64_t(1) << 35},
        {"b", false},
        {"s", std::string("text")},
        {"n", std::string("1.5")},
        {"ia", std::vector<int64_t>{0, -1, 70000}},
        {"ba", std::vector<bool>{false, true}},
        {"sa", Strings{"p", "q"}},
        {"na", Strings{"3", "4e2"}}};
  std::string bytes = hex(encode(t, m));
  Calls c;
  ASSERT_EQ(decode(t, bytes, &c), int(bytes.size()));
  EXPECT_EQ(c.seen,
            (Strings{"i[0]=34359738368", "b[0]=0", "s[0]='text'", "n[0]='1.5'", "ia[1]=0",
                     "ia[2]=-1", "ia[3]=70000", "ba[1]=0", "ba[2]=1", "sa[1]='p'", "sa[2]='q'",
                     "na[1]='3'", "na[2]='4e2'", "items[1]=default", "byid[1]=default"}));
}
