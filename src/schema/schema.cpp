// Bundle reader: checks a compiled schema bundle and builds its type model inside one pool.
#include "schema/schema.h"

#include <stdlib.h>
#include <string.h>

#include "schema/schema_bytes.h"

using schema_bytes::count_array;
using schema_bytes::read16;
using schema_bytes::read32;

// Turns bundle bytes into linked type, field and protocol records, all taken from one pool that
// also holds the schema object. schema_create starts the pool and calls read_bundle, which
// allocates the type and protocol arrays and then fills them through read_type, read_field and
// read_protocol. Each reader has struct_field check a record's bounds before taking its chunks in
// order. Names are copied, so the result does not point into the bundle. A failure at any step
// drops the whole pool, which is why the readers return false without freeing anything.
struct schema_pool_block {
  schema_pool_block* next;  // the payload follows this 8-byte link
};

namespace {

constexpr size_t kBlockPayload = 1000;

// Links the block at the head of the chain, which pool_release follows, and returns the address
// just past the link. It leaves pool->current alone: pool_alloc decides whether the new block
// becomes the shared one.
void* new_block(schema_pool* pool, size_t payload) {
  if (payload > SIZE_MAX - sizeof(schema_pool_block)) return nullptr;
  auto* b = static_cast<schema_pool_block*>(malloc(sizeof(schema_pool_block) + payload));
  if (!b) return nullptr;
  b->next = pool->head;
  pool->head = b;
  return b + 1;
}

void pool_release(schema_pool* pool) {
  schema_pool_block* b = pool->head;
  while (b) {
    // The link lies inside the block being freed, so it has to be read first.
    schema_pool_block* next = b->next;
    free(b);
    b = next;
  }
  pool->head = nullptr;
  pool->current = nullptr;
  pool->used = 0;
}

// Rounds the request up to a multiple of 8, so 13 becomes 16, and cuts it from the current block
// at offset `used`. The bytes are not zeroed, and a single piece cannot be given back.
void* pool_alloc(schema_pool* pool, size_t sz) {
  if (sz > SIZE_MAX - 7) return nullptr;
  sz = (sz + 7) & ~size_t(7);
  if (sz > kBlockPayload) return new_block(pool, sz);
  if (!pool->current) {
    if (!new_block(pool, kBlockPayload)) return nullptr;
    pool->current = pool->head;
    pool->used = 0;
  }
  if (pool->used + sz <= kBlockPayload) {
    char* r = reinterpret_cast<char*>(pool->current + 1) + pool->used;
    pool->used += int(sz);
    return r;
  }
  // Big leftovers stay usable for later small requests; only a nearly full block is retired.
  if (sz > size_t(pool->used)) return new_block(pool, sz);
  // With used at 600, a request of 408 does not fit and comes here, giving up the last 400 bytes.
  // With used at 200, a request of 904 got its own block above and the 800 free bytes stay
  // available.
  void* r = new_block(pool, kBlockPayload);
  if (!r) return nullptr;
  pool->current = pool->head;
  pool->used = int(sz);
  return r;
}

// A record already validated by struct_field, walked chunk by chunk.
struct record {
  const uint8_t* desc;
  int count;
  const uint8_t* data;  // cursor at the next data chunk
};

// Returns the descriptor count, or -1 when the record or one of its chunks overruns `size`.
int struct_field(const uint8_t* p, int size, record* r) {
  if (size < 4) return -1;
  int k = int(read16(p));
  if (2 + 2 * k > size) return -1;
  r->desc = p + 2;
  r->count = k;
  r->data = p + 2 + 2 * k;
  uint32_t left = uint32_t(size - 2 - 2 * k);
  const uint8_t* cursor = r->data;
  for (int i = 0; i < k; ++i) {
    if (read16(r->desc + 2 * i) != 0) continue;
    if (left < 4) return -1;
    uint32_t len = read32(cursor);
    // Comparing len with left - 4, not len + 4 with left, keeps a length near the 32-bit limit
    // from wrapping round.
    if (len > left - 4) return -1;
    cursor += 4 + len;
    left -= 4 + len;
  }
  return k;
}

// Takes the next data chunk of a validated record.
const uint8_t* next_chunk(record* r, uint32_t* len) {
  *len = read32(r->data);
  const uint8_t* bytes = r->data + 4;
  r->data = bytes + *len;
  return bytes;
}

const char* import_string(schema_pool* pool, const uint8_t* p, uint32_t len) {
  // The chunk has no terminator, but the name lookups use strcmp, so one byte is added.
  char* s = static_cast<char*>(pool_alloc(pool, size_t(len) + 1));
  if (!s) return nullptr;
  memcpy(s, p, len);
  s[len] = '\0';
  return s;
}

// The record's next data chunk as a pooled, zero-terminated text.
const char* chunk_string(schema* s, record* r) {
  uint32_t n;
  const uint8_t* bytes = next_chunk(r, &n);
  return import_string(&s->pool, bytes, n);
}

// Runs the tag counter over the descriptors and sets one property per tag. Descriptors 0, 1, 4, 8
// mean: a name, a skip over tag 1, value 1 at tag 2 (a struct of types[1]) and value 3 at tag 3
// (the field's own tag).
bool read_field(schema* s, const uint8_t* p, uint32_t len, schema_field* f) {
  // Pool memory is not cleared, and the check at the end tells missing properties by these
  // markers.
  f->tag = -1;
  f->type = -1;
  f->name = nullptr;
  f->subtype = nullptr;
  f->mainindex = -1;
  record r;
  if (struct_field(p, int(len), &r) < 1) return false;
  bool array = false;
  int tag = -1;
  for (int i = 0; i < r.count; ++i) {
    int d = int(read16(r.desc + 2 * i));
    if (d & 1) {
      tag += (d + 1) / 2;
      continue;
    }
    ++tag;
    if (tag == 0) {
      if (d != 0) return false;
      f->name = chunk_string(s, &r);
      if (!f->name) return false;
      continue;
    }
    if (d == 0 || tag > 5) return false;
    int v = d / 2 - 1;
    switch (tag) {
      case 1:
        if (v > SCHEMA_TYPE_NUMBER) return false;
        f->type = v;
        break;
      case 2:
        // A field has either a builtin code or a struct type, not both. The entry pointed to may
        // still be unread; its address is already final because read_bundle allocates the whole
        // array first, so types can refer to themselves or to later ones.
        if (v >= s->type_count || f->type >= 0) return false;
        f->type = SCHEMA_TYPE_STRUCT;
        f->subtype = &s->types[v];
        break;
      case 3:
        f->tag = v;
        break;
      case 4:
        if (v != 0) array = true;
        break;
      case 5:
        f->mainindex = v;
        break;
    }
  }
  if (f->tag < 0 || !f->name || f->type < 0) return false;
  if (array) f->type |= SCHEMA_TYPE_ARRAY;
  return true;
}

bool read_type(schema* s, const uint8_t* p, uint32_t len, struct schema_type* t) {
  record r;
  int k = struct_field(p, int(len), &r);
  if (k != 1 && k != 2) return false;
  for (int i = 0; i < k; ++i) {
    if (read16(r.desc + 2 * i) != 0) return false;
  }
  memset(t, 0, sizeof(*t));
  t->name = chunk_string(s, &r);
  if (!t->name) return false;
  if (k == 1) return true;
  uint32_t flen;
  const uint8_t* fp = next_chunk(&r, &flen);
  // This walks the entire list, so the element lengths read in the loop below are known to stay
  // inside the chunk.
  int count = count_array(fp, flen);
  if (count < 0) return false;
  if (count == 0) return true;
  t->fields =
      static_cast<schema_field*>(pool_alloc(&s->pool, sizeof(schema_field) * size_t(count)));
  if (!t->fields) return false;
  t->field_count = count;
  int maxn = count;
  int last = -1;
  bool dense = true;
  for (int i = 0; i < count; ++i) {
    uint32_t elen = read32(fp);
    if (!read_field(s, fp + 4, elen, &t->fields[i])) return false;
    fp += 4 + elen;
    int tag = t->fields[i].tag;
    // findtag's binary search needs ascending tags. Equal tags are let through but clear `dense`.
    if (tag < last) return false;
    // Besides one descriptor per field, each gap can need a skip descriptor: tags 0, 1, 3 give 3 +
    // 1 = 4. A first tag above 0 counts as a gap too, since last starts at -1.
    if (tag > last + 1) ++maxn;
    if (i > 0 && tag != last + 1) dense = false;
    last = tag;
  }
  t->max_descriptors = maxn;
  // Indexing by tag - first needs every step to be exactly one: with a repeated tag, a gap
  // elsewhere can still make last - first + 1 equal the field count.
  t->base_tag = dense ? t->fields[0].tag : -1;
  return true;
}

// Goes by descriptor position instead of a tag counter. A skip takes up a position itself, so with
// descriptors 0, 4, 1, 6 the request stays null and the response, at position 3, becomes types[2].
bool read_protocol(schema* s, const uint8_t* p, uint32_t len, schema_protocol* proto) {
  proto->name = nullptr;
  proto->tag = -1;
  proto->slot[0] = proto->slot[1] = nullptr;
  record r;
  if (struct_field(p, int(len), &r) < 1) return false;
  for (int pos = 0; pos < r.count; ++pos) {
    int d = int(read16(r.desc + 2 * pos));
    if (d & 1) continue;
    if (pos >= 4) return false;
    if (pos == 0) {
      if (d != 0) return false;
      proto->name = chunk_string(s, &r);
      if (!proto->name) return false;
      continue;
    }
    if (d == 0) return false;
    int v = d / 2 - 1;
    if (pos == 1) {
      proto->tag = v;
    } else {
      if (v >= s->type_count) return false;
      proto->slot[pos - 2] = &s->types[v];
    }
  }
  return proto->name && proto->tag >= 0;
}

bool read_bundle(schema* s, const uint8_t* p, int size) {
  record group;
  int k = struct_field(p, size, &group);
  if (k < 0) return false;
  const uint8_t* type_elems = nullptr;
  const uint8_t* proto_elems = nullptr;
  for (int i = 0; i < k; ++i) {
    if (read16(group.desc + 2 * i) != 0) return false;
    uint32_t len;
    const uint8_t* chunk = next_chunk(&group, &len);
    int n = count_array(chunk, len);
    if (n < 0) return false;
    // With more than two chunks the last one is the protocol list.
    size_t bytes = (i == 0 ? sizeof(struct schema_type) : sizeof(schema_protocol)) * size_t(n);
    void* arr = n > 0 ? pool_alloc(&s->pool, bytes) : nullptr;
    if (n > 0 && !arr) return false;
    if (i == 0) {
      // type_count has to be set before any type or protocol is read, because both check their
      // type indexes against it.
      s->type_count = n;
      s->types = static_cast<struct schema_type*>(arr);
      type_elems = chunk;
    } else {
      s->protocol_count = n;
      s->protocols = static_cast<schema_protocol*>(arr);
      proto_elems = chunk;
    }
  }
  for (int i = 0; i < s->type_count; ++i) {
    uint32_t len = read32(type_elems);
    if (!read_type(s, type_elems + 4, len, &s->types[i])) return false;
    type_elems += 4 + len;
  }
  for (int i = 0; i < s->protocol_count; ++i) {
    uint32_t len = read32(proto_elems);
    if (!read_protocol(s, proto_elems + 4, len, &s->protocols[i])) return false;
    proto_elems += 4 + len;
  }
  return true;
}

// Binary search by tag over records in ascending tag order.
template <class T>
T* find_by_tag(T* items, int count, int tag) {
  int low = 0;
  int high = count;
  while (low < high) {
    int mid = low + (high - low) / 2;
    if (items[mid].tag == tag) return &items[mid];
    if (items[mid].tag < tag) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

// Relies on the bundle listing its protocols in ascending tag order.
const schema_protocol* query_proto(const schema* s, int tag) {
  return find_by_tag(s->protocols, s->protocol_count, tag);
}

}  // namespace

extern "C" {

schema* schema_create(const void* bundle, int size) {
  // The pool starts on the stack because the schema object is its first allocation. Once copied
  // into the object, only s->pool is kept up to date by the readers.
  schema_pool pool{};
  auto* s = static_cast<schema*>(pool_alloc(&pool, sizeof(schema)));
  if (!s) {
    pool_release(&pool);
    return nullptr;
  }
  memset(s, 0, sizeof(*s));
  s->pool = pool;
  if (!bundle || !read_bundle(s, static_cast<const uint8_t*>(bundle), size)) {
    pool = s->pool;  // the object lives in its own pool: copy the chain out before freeing
    pool_release(&pool);
    return nullptr;
  }
  return s;
}

// Types, fields, protocols and names all go at once, so pointers obtained from the lookups end
// here.
void schema_release(schema* s) {
  if (!s) return;
  schema_pool pool = s->pool;
  pool_release(&pool);
}

void schema_dump(schema*) {}

// Scans in bundle order, so the first of two types with the same name is found.
struct schema_type* schema_type(const schema* s, const char* name) {
  for (int i = 0; i < s->type_count; ++i) {
    if (strcmp(s->types[i].name, name) == 0) return &s->types[i];
  }
  return nullptr;
}

int schema_prototag(const schema* s, const char* name) {
  for (int i = 0; i < s->protocol_count; ++i) {
    if (strcmp(s->protocols[i].name, name) == 0) return s->protocols[i].tag;
  }
  return -1;
}

const char* schema_protoname(const schema* s, int tag) {
  const schema_protocol* p = query_proto(s, tag);
  return p ? p->name : nullptr;
}

// Null can mean a slot other than 0 or 1, an unknown tag, or a protocol that declares no type for
// that slot.
struct schema_type* schema_protoquery(const schema* s, int tag, int slot) {
  if (slot != 0 && slot != 1) return nullptr;
  const schema_protocol* p = query_proto(s, tag);
  return p ? p->slot[slot] : nullptr;
}

// For tags 5, 6, 7 base_tag is 5, and tag 6 is found directly at index 1. A type without fields
// has base_tag 0 and field_count 0, so the range check yields null.
schema_field* findtag(const struct schema_type* st, int tag) {
  if (st->base_tag >= 0) {
    int i = tag - st->base_tag;
    return (i >= 0 && i < st->field_count) ? &st->fields[i] : nullptr;
  }
  return find_by_tag(st->fields, st->field_count, tag);
}

}  // extern "C"
