// Message encoder and decoder: one record per message, values supplied and taken by callbacks.
#include <limits.h>
#include <string.h>

#include <memory>
#include <new>

#include "schema/schema.h"
#include "schema/schema_bytes.h"

using schema_bytes::read16;
using schema_bytes::read32;
using schema_bytes::read64;
using schema_bytes::write16;
using schema_bytes::write32;
using schema_bytes::write64;

namespace {

// Converts between records and a caller's values: a callback supplies each value while encoding
// and receives it while decoding. schema_encode goes through the fields in tag order, lets
// encode_field write each value and adds skip descriptors where tags are missing. schema_decode
// runs the matching tag counter over a message, finds fields with findtag, hands over their values
// and then makes the default calls. One schema_field_args is reused throughout a message, so its
// contents change from call to call. Nested structs pass through as byte ranges for the callback
// to fill or read.
constexpr int kInlineLimit = 0x7FFF;  // inline values run from 0 to 32,766

// Leaves ud, value and length alone: ud is set once per message, the other two by the caller for
// each call. The array flag is stripped from type, so index is what tells an element from a single
// value.
void fill_args(schema_field_args* args, const schema_field* f, int index) {
  args->count = 0;
  args->name = f->name;
  args->tag = f->tag;
  args->type = f->type & ~SCHEMA_TYPE_ARRAY;
  args->subtype = f->subtype;
  args->mainindex = f->mainindex;
  args->index = index;
}

// Encodes one field's value into `data` (`room` bytes). Returns the chunk size written (0 for an
// inline value or an absent field), sets *desc to the descriptor (0 = chunk, -1 = absent), or
// returns -1 on failure.
int encode_field(const schema_field* f, schema_field_args* args, uint8_t* data, int room,
                 schema_field_callback cb, int* desc) {
  *desc = -1;
  int type = f->type & ~SCHEMA_TYPE_ARRAY;
  if (!(f->type & SCHEMA_TYPE_ARRAY)) {
    fill_args(args, f, 0);
    if (type == SCHEMA_TYPE_INTEGER || type == SCHEMA_TYPE_BOOLEAN) {
      alignas(8) uint8_t scratch[8] = {};
      args->value = scratch;
      args->length = 8;
      // The callback reports how many bytes it stored: 4 or 8. A result of 0 leaves the field out,
      // and anything else fails the message.
      int r = cb(args);
      if (r == 0) return 0;
      if (r == 4) {
        uint32_t u;
        memcpy(&u, scratch, 4);
        // The comparison is unsigned, so negative numbers take the 4-byte chunk below. Value 5
        // becomes descriptor 12, and 32,766 becomes 65,534, the largest even number 16 bits can
        // hold.
        if (u < uint32_t(kInlineLimit)) {
          *desc = int(u + 1) * 2;
          return 0;
        }
        if (room < 8) return -1;
        write32(data, 4);
        write32(data + 4, u);
        *desc = 0;
        return 8;
      }
      if (r == 8) {
        if (room < 12) return -1;
        uint64_t v;
        memcpy(&v, scratch, 8);
        write32(data, 8);
        write64(data + 4, v);
        *desc = 0;
        return 12;
      }
      return -1;
    }
    // encode_object: strings, text numbers and nested structs are written in place.
    if (room < 4) return -1;
    // The length slot is left free and filled in afterwards, as the size is known only once the
    // callback has written the bytes.
    args->value = data + 4;
    args->length = room - 4;
    int r = cb(args);
    if (r < 0 || r > room - 4) return -1;
    if (r == 0) return 0;
    write32(data, uint32_t(r));
    *desc = 0;
    return 4 + r;
  }

  if (room < 4) return -1;
  uint8_t* body = data + 4;
  int used = 0;  // bytes written after the chunk length
  if (type == SCHEMA_TYPE_BOOLEAN) {
    for (int i = 1;; ++i) {
      int32_t v = 0;
      fill_args(args, f, i);
      args->value = &v;
      args->length = 4;
      int r = cb(args);
      if (r < 0) return -1;
      if (r == 0) break;
      if (room - 4 - used < 1) return -1;
      body[used++] = v ? 1 : 0;
    }
  } else if (type == SCHEMA_TYPE_INTEGER) {
    if (room < 5) return -1;
    // One width byte at body[0] serves all elements. The width starts at 4 and changes to 8 at the
    // first 8-byte value, after which it stays 8.
    uint8_t* elems = body + 1;
    int width = 4;
    int count = 0;
    for (int i = 1;; ++i) {
      alignas(8) uint8_t scratch[8] = {};
      fill_args(args, f, i);
      args->value = scratch;
      args->length = 8;
      int r = cb(args);
      if (r < 0) return -1;
      if (r == 0) break;
      int left = room - 5 - count * width;
      // Asks for 8 free bytes even when the element takes 4, so encoding fails with 4 to 7 bytes
      // left.
      if (left < 8) return -1;
      if (r == 4) {
        int32_t v;
        memcpy(&v, scratch, 4);
        if (width == 4) {
          write32(elems + 4 * count, uint32_t(v));
        } else {
          write64(elems + 8 * count, uint64_t(int64_t(v)));
        }
      } else if (r == 8) {
        if (width == 4) {
          // Widening adds 4 bytes for each element already stored. With 3 elements, 12 bytes grow
          // to 24 and the new one needs 8 more, so room must be at least 5 + 32 = 37.
          if (left - count * 4 < 8) return -1;
          // Widen in place, last element first, so no element is overwritten before it is read.
          for (int j = count - 1; j >= 0; --j) {
            int32_t old = int32_t(read32(elems + 4 * j));
            write64(elems + 8 * j, uint64_t(int64_t(old)));
          }
          width = 8;
        }
        uint64_t v;
        memcpy(&v, scratch, 8);
        write64(elems + 8 * count, v);
      } else {
        return -1;
      }
      ++count;
    }
    if (count > 0) {
      body[0] = uint8_t(width);
      used = 1 + count * width;
    }
  } else {
    for (int i = 1;; ++i) {
      int left = room - 4 - used;
      // Room for a length prefix is needed even for the call that merely ends the list.
      if (left < 4) return -1;
      fill_args(args, f, i);
      args->value = body + used + 4;
      args->length = left - 4;
      int r = cb(args);
      if (r < 0 || r > left - 4) return -1;
      if (r == 0) break;
      write32(body + used, uint32_t(r));
      used += 4 + r;
    }
  }
  // An array without elements keeps *desc at -1 and is not sent at all.
  if (used == 0) return 0;
  write32(data, uint32_t(used));
  *desc = 0;
  return 4 + used;
}

}  // namespace

extern "C" {

int schema_encode(const struct schema_type* st, void* buffer, int size, schema_field_callback cb,
                  void* ud) {
  // The number of descriptors is known only at the end, so the data is first written behind the
  // largest header this type can need.
  long long header = 2 + 2LL * st->max_descriptors;
  if (size < 0 || size < header) return -1;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint8_t* desc = out + 2;
  uint8_t* data = out + header;
  int room = size - int(header);
  int count = 0;
  int last = -1;
  schema_field_args args;
  args.ud = ud;
  for (int i = 0; i < st->field_count; ++i) {
    const schema_field* f = &st->fields[i];
    // A second field on an already sent tag cannot be told apart on the wire, and its
    // descriptor would shift every later tag by one: only the first one is sent.
    if (f->tag == last) continue;
    int d;
    int chunk = encode_field(f, &args, data, room, cb, &d);
    if (chunk < 0) return -1;
    if (d < 0) continue;
    int gap = f->tag - last - 1;
    // After tag 1, tag 5 leaves a gap of 3 and gets skip descriptor 5; the decoder adds (5 + 1) /
    // 2 = 3, then 1, and arrives at 5. Each skip stands for an unsent field or a gap already
    // counted in max_descriptors, so the header cannot grow into the data.
    if (gap > 0) {
      if (2 * gap - 1 > 0xFFFF) return -1;
      write16(desc + 2 * count++, uint32_t(2 * gap - 1));
    }
    write16(desc + 2 * count++, uint32_t(d));
    last = f->tag;
    data += chunk;
    room -= chunk;
  }
  if (count > 0xFFFF) return -1;
  write16(out, uint32_t(count));
  int datasz = int(data - (out + header));
  // Closes the unused part of the header: with max_descriptors 4 and 2 written, the data moves
  // from offset 10 to 6. The two ranges may overlap, hence memmove.
  if (count < st->max_descriptors) memmove(out + 2 + 2 * count, out + header, size_t(datasz));
  return 2 + 2 * count + datasz;
}

int schema_decode(const struct schema_type* st, const void* data, int size,
                  schema_field_callback cb, void* ud) {
  if (size < 2) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  int k = int(read16(p));
  if (2 * k > size - 2) return -1;
  const uint8_t* desc = p + 2;
  const uint8_t* cursor = p + 2 + 2 * k;
  uint32_t left = uint32_t(size - 2 - 2 * k);

  const int n = st->field_count;
  // The presence table lives on the stack for ordinary types; the heap copy is owned so that a
  // script error raised by a callback (unwound as an exception by LuaJIT) cannot leak it.
  uint8_t small[256];
  std::unique_ptr<uint8_t[]> big;
  uint8_t* present = small;
  if (n > int(sizeof(small))) {
    big.reset(new (std::nothrow) uint8_t[size_t(n)]);
    if (!big) return -1;
    present = big.get();
  }
  if (n > 0) memset(present, 0, size_t(n));

  schema_field_args args;
  args.ud = ud;
  int tag = -1;
  for (int i = 0; i < k; ++i) {
    int d = int(read16(desc + 2 * i));
    if (d & 1) {
      tag += (d + 1) / 2;
      continue;
    }
    ++tag;
    const uint8_t* chunk = nullptr;
    uint32_t len = 0;
    if (d == 0) {
      if (left < 4) return -1;
      len = read32(cursor);
      if (len > left - 4) return -1;
      chunk = cursor + 4;
      cursor += 4 + len;
      left -= 4 + len;
    }
    // The table is indexed by tag, not by field position, and a message may carry tags beyond its
    // end.
    if (tag < n) present[tag] = 1;
    const schema_field* f = findtag(st, tag);
    // The chunk has already been stepped over, so a tag unknown to this type is ignored and the
    // rest still decodes.
    if (!f) continue;
    fill_args(&args, f, 0);
    int type = args.type;
    if (d != 0) {
      // Tests f->type with its array flag still on, so an inline value for an array is refused as
      // well.
      if (f->type != SCHEMA_TYPE_INTEGER && f->type != SCHEMA_TYPE_BOOLEAN) return -1;
      int64_t v = d / 2 - 1;
      args.value = &v;
      args.length = 8;
      // Results are ignored for integers and booleans; only callbacks for strings, text numbers
      // and structs can stop decoding.
      cb(&args);
      continue;
    }
    if (!(f->type & SCHEMA_TYPE_ARRAY)) {
      if (type == SCHEMA_TYPE_INTEGER) {
        int64_t v;
        if (len == 8) {
          v = int64_t(read64(chunk));
        } else if (len == 4) {
          // Sign extension restores negative values: the four bytes of -1 come back as a 64-bit
          // -1.
          v = int32_t(read32(chunk));
        } else {
          return -1;
        }
        args.value = &v;
        args.length = 8;
        cb(&args);
      } else if (type == SCHEMA_TYPE_BOOLEAN) {
        return -1;
      } else {
        // Points straight into the message, with no terminator added, so the callback has to go by
        // length.
        args.value = const_cast<uint8_t*>(chunk);
        args.length = int(len);
        if (cb(&args) != 0) return -1;
      }
      continue;
    }
    if (type == SCHEMA_TYPE_INTEGER) {
      if (len == 0) return -1;
      int width = chunk[0];
      // What follows the width byte must be whole elements: width 4 and len 13 give three.
      if ((width != 4 && width != 8) || (len - 1) % uint32_t(width) != 0) return -1;
      int count = int((len - 1) / uint32_t(width));
      args.count = count;
      for (int j = 0; j < count; ++j) {
        const uint8_t* e = chunk + 1 + j * width;
        int64_t v = width == 8 ? int64_t(read64(e)) : int64_t(int32_t(read32(e)));
        args.index = j + 1;
        args.value = &v;
        args.length = 8;
        cb(&args);
      }
    } else if (type == SCHEMA_TYPE_BOOLEAN) {
      args.count = int(len);
      for (uint32_t j = 0; j < len; ++j) {
        int64_t v = chunk[j];
        args.index = int(j) + 1;
        args.value = &v;
        args.length = 8;
        cb(&args);
      }
    } else {
      // Checks the whole list before the first callback, so a malformed list produces no calls and
      // the first element already comes with the full count.
      args.count = schema_bytes::count_array(chunk, len);
      if (args.count < 0) return -1;
      uint32_t rest = len;
      const uint8_t* e = chunk;
      for (int j = 1; rest > 0; ++j) {
        if (rest < 4) return -1;
        uint32_t elen = read32(e);
        if (elen > rest - 4) return -1;
        args.index = j;
        args.value = const_cast<uint8_t*>(e + 4);
        args.length = int(elen);
        if (cb(&args) != 0) return -1;
        e += 4 + elen;
        rest -= 4 + elen;
      }
    }
  }

  // Absent arrays and plain strings get one more call so that the caller can give defaults.
  for (int t = 0; t < n; ++t) {
    if (present[t]) continue;
    const schema_field* f = findtag(st, t);
    if (!f) continue;
    // A null value marks a default call. Arrays get it with index 1, plain strings with index 0.
    fill_args(&args, f, 1);
    args.value = nullptr;
    args.length = 0;
    if (f->type & SCHEMA_TYPE_ARRAY) cb(&args);
    if (f->type == SCHEMA_TYPE_STRING) {
      args.index = 0;
      cb(&args);
    }
  }
  // Returns the bytes used, which can be fewer than size: the zeros that schema_unpack leaves
  // after a record to complete an 8-byte group are not counted.
  return size - int(left);
}

}  // extern "C"
