// Fuzzes the bundle reader, then walks the model it built: lookups and an empty encode per type.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "schema/schema.h"

namespace {
int absent(schema_field_args*) {
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  schema* s = schema_create(data, int(size));
  if (!s) return 0;
  std::vector<uint8_t> buf(256);
  for (int i = 0; i < s->type_count; ++i) {
    // The struct keyword is needed because the function schema_type, called below, hides the type
    // of the same name.
    const struct schema_type* t = &s->types[i];
    // Only a non-null result is required, not t itself, so a bundle that repeats a type name still
    // passes.
    if (schema_type(s, t->name) == nullptr) __builtin_trap();
    for (int f = 0; f < t->field_count; ++f) {
      const schema_field* field = findtag(t, t->fields[f].tag);
      if (!field || field->tag != t->fields[f].tag) __builtin_trap();
      // Masking off the array flag puts single structs and arrays of structs under the same rule:
      // both need a subtype.
      if ((field->type & ~SCHEMA_TYPE_ARRAY) == SCHEMA_TYPE_STRUCT && !field->subtype)
        __builtin_trap();
      (void)strlen(field->name);
    }
    // A negative result is accepted; any other must be exactly 2, as absent() returns 0 for each
    // field.
    int r = schema_encode(t, buf.data(), int(buf.size()), absent, nullptr);
    if (r >= 0 && r != 2) __builtin_trap();  // nothing present: the 2-byte message 00 00
  }
  for (int i = 0; i < s->protocol_count; ++i) {
    const schema_protocol* p = &s->protocols[i];
    (void)schema_prototag(s, p->name);
    (void)schema_protoname(s, p->tag);
    for (int slot = 0; slot < 3; ++slot) (void)schema_protoquery(s, p->tag, slot);
  }
  schema_dump(s);
  schema_release(s);
  return 0;
}
