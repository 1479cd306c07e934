// Fuzzes the message decoder over a fixed bundle with every field kind; nested structs recurse.
#include <stdint.h>

#include "schema/BundleBuilder.h"
#include "schema/schema.h"

namespace {

// One Walk is shared by all nesting levels of a message, so visit() must undo its depth change
// after each nested decode.
struct Walk {
  uint64_t sum = 0;
  int depth = 0;
};

int visit(schema_field_args* a) {
  auto* w = static_cast<Walk*>(a->ud);
  if (!a->value) return 0;
  if (a->type == SCHEMA_TYPE_INTEGER || a->type == SCHEMA_TYPE_BOOLEAN) {
    // Adding as unsigned lets large or negative values wrap instead of overflowing.
    w->sum += uint64_t(*static_cast<int64_t*>(a->value));
    return 0;
  }
  const uint8_t* p = static_cast<const uint8_t*>(a->value);
  for (int i = 0; i < a->length; ++i) w->sum += p[i];  // every byte handed out must be readable
  if (a->type != SCHEMA_TYPE_STRUCT) return 0;
  // Bounds the recursion: a struct met at depth 64 is refused with 1 instead of decoded.
  if (w->depth >= 64) return 1;
  ++w->depth;
  int r = schema_decode(a->subtype, a->value, a->length, visit, w);
  --w->depth;
  // A nested struct must use up its whole length: 8 of 10 bytes decoded gives 1.
  return r == a->length ? 0 : 1;
}

const schema* bundle() {
  static const std::string bytes = schematest::everyKindBundle();
  static const schema* s = schema_create(bytes.data(), int(bytes.size()));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const schema* s = bundle();
  if (!s || size < 1) return 0;
  // The first byte picks the type and the rest is the message: with 3 types, byte 7 picks index 1.
  const struct schema_type* t = &s->types[data[0] % s->type_count];
  Walk w;
  int r = schema_decode(t, data + 1, int(size - 1), visit, &w);
  if (r > int(size - 1)) __builtin_trap();
  return 0;
}
