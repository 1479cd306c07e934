// Schema bundles, the message encoder and decoder, and zero-packing: the procedural codec core.
//
// Record layout (bundles and messages alike, all numbers little-endian):
//   u16 k | k x u16 descriptor | data part
// Descriptor d: 0 = the next data chunk (u32 length L, then L bytes); even d >= 2 = inline value
// d/2 - 1; odd d = skip (d + 1)/2 tags. The tag counter starts at -1; each descriptor adds 1,
// an odd one a further (d - 1)/2. An array chunk holds elements, each u32 length + bytes.
//
// Bundle: a group record whose chunk 0 lists type records (name, fields) and chunk 1 protocol
// records (name, tag, request index, response index). Field records carry, by tag: 0 name,
// 1 builtin code, 2 struct type index, 3 tag, 4 array marker, 5 main index.
//
// Packed stream: units of either H (!= 0xFF) plus one byte per set bit of H (one 8-byte group),
// or 0xFF, c, and 8*(c + 1) raw bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  SCHEMA_TYPE_INTEGER = 0,
  SCHEMA_TYPE_BOOLEAN = 1,
  SCHEMA_TYPE_STRING = 2,
  SCHEMA_TYPE_NUMBER = 3,  // a number carried as its decimal text
  SCHEMA_TYPE_STRUCT = 4,
  SCHEMA_TYPE_ARRAY = 0x80,  // flag added to the element type
};

struct schema_type;

struct schema_field {
  int tag;
  int type;  // type code, SCHEMA_TYPE_ARRAY added for arrays
  const char* name;
  struct schema_type* subtype;
  int mainindex;  // key field's tag for maps, -1 when none
};

struct schema_type {
  const char* name;
  int field_count;
  int base_tag;         // first tag when the tags run without gaps, else -1
  int max_descriptors;  // the most descriptors a message of this type can need
  struct schema_field* fields;
};

struct schema_protocol {
  const char* name;
  int tag;
  struct schema_type* slot[2];  // request, response
};

struct schema_pool {
  struct schema_pool_block* head;
  struct schema_pool_block* current;
  int used;
};

struct schema {
  struct schema_pool pool;
  int type_count;
  int protocol_count;
  struct schema_type* types;
  struct schema_protocol* protocols;
};

struct schema_field_args {
  void* ud;
  const char* name;
  int tag;
  int type;
  struct schema_type* subtype;
  void* value;
  int length;
  int index;  // 0 outside arrays, 1, 2, ... for elements
  int mainindex;
  int count;  // decoding an array: its number of elements, so the caller can size a table
};

typedef int (*schema_field_callback)(struct schema_field_args* args);

struct schema* schema_create(const void* bundle, int size);
void schema_release(struct schema* s);
void schema_dump(struct schema* s);
struct schema_type* schema_type(const struct schema* s, const char* name);
int schema_prototag(const struct schema* s, const char* name);
const char* schema_protoname(const struct schema* s, int tag);
struct schema_type* schema_protoquery(const struct schema* s, int tag, int slot);
struct schema_field* findtag(const struct schema_type* st, int tag);

int schema_encode(const struct schema_type* st, void* buffer, int size, schema_field_callback cb,
                  void* ud);
int schema_decode(const struct schema_type* st, const void* data, int size,
                  schema_field_callback cb, void* ud);

int schema_pack(const void* src, int srcsz, void* buffer, int bufsz);
int schema_unpack(const void* src, int srcsz, void* buffer, int bufsz);

#ifdef __cplusplus
}
#endif
