// The script module "schema.core": maps script tables to schema messages and back.
#include "schema/lschema.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "schema/schema.h"

namespace {

constexpr int kMaxDepth = 64;
constexpr int kInitialBuffer = 2050;
constexpr lua_Integer kMaxBuffer = 16777216;
constexpr int kSlots = 16;

// Saved copies of bundle bytes, process-wide; a copy is freed only when its slot is saved again.
struct saved_bundle {
  void* bytes;
  size_t size;
};
saved_bundle G_schema[kSlots];
// Decodes reading straight from a slot's copy; saving over it meanwhile would free those bytes.
int G_schema_readers[kSlots];

class slot_in_use {
 public:
  explicit slot_in_use(int slot) : slot_(slot) {
    if (slot_ >= 0) ++G_schema_readers[slot_];
  }
  ~slot_in_use() {
    if (slot_ >= 0) --G_schema_readers[slot_];
  }
  slot_in_use(const slot_in_use&) = delete;
  slot_in_use& operator=(const slot_in_use&) = delete;

 private:
  int slot_;
};

// Bundle objects reach scripts as bare pointers; remembering the live ones turns a double delete
// or a pointer from elsewhere into an argument error instead of a crash.
std::vector<schema*>& live_bundles() {
  static std::vector<schema*> live;
  return live;
}

// Bundles with an "encode" or "decode" running: a metamethod called from inside may not delete
// them under the codec's feet.
std::unordered_map<schema*, int>& busy_bundles() {
  static std::unordered_map<schema*, int> busy;
  return busy;
}

// Held for the length of a call; released on a script error too, which unwinds through it.
class bundle_in_use {
 public:
  explicit bundle_in_use(schema* s) : s_(s) { ++busy_bundles()[s]; }
  ~bundle_in_use() {
    auto it = busy_bundles().find(s_);
    if (--it->second == 0) busy_bundles().erase(it);
  }
  bundle_in_use(const bundle_in_use&) = delete;
  bundle_in_use& operator=(const bundle_in_use&) = delete;

 private:
  schema* s_;
};

schema* owner_of_type(const void* p) {
  auto addr = reinterpret_cast<uintptr_t>(p);
  for (schema* s : live_bundles()) {
    auto first = reinterpret_cast<uintptr_t>(s->types);
    auto last = first + sizeof(struct schema_type) * size_t(s->type_count);
    if (addr >= first && addr < last && (addr - first) % sizeof(struct schema_type) == 0) return s;
  }
  return nullptr;
}

schema* check_schema(lua_State* L, int i) {
  void* p = lua_touserdata(L, i);
  auto& live = live_bundles();
  if (!p || lua_type(L, i) != LUA_TLIGHTUSERDATA ||
      std::find(live.begin(), live.end(), p) == live.end()) {
    luaL_argerror(L, i, "Need a schema object");
  }
  return static_cast<schema*>(p);
}

const struct schema_type* check_type(lua_State* L, int i, schema** owner = nullptr) {
  void* p = lua_touserdata(L, i);
  schema* s = p && lua_type(L, i) == LUA_TLIGHTUSERDATA ? owner_of_type(p) : nullptr;
  if (!s) luaL_argerror(L, i, "Need a schema_type object");
  if (owner) *owner = s;
  return static_cast<const struct schema_type*>(p);
}

// A userdata pointer and the size argument after it. A full userdata holds its own block; a
// light one is only taken when it is the current copy of a saved slot (what "loadproto" gives),
// since any other bare pointer says nothing of what lies behind it.
const void* check_pointer_size(lua_State* L, int i, int* size, int* from_slot) {
  void* p = lua_touserdata(L, i);
  lua_Integer limit = 0;
  if (lua_type(L, i) == LUA_TUSERDATA) {
    limit = std::min<lua_Integer>(lua_Integer(lua_objlen(L, i)), INT_MAX);
  } else {
    int slot = -1;
    for (int k = 0; k < kSlots; ++k) {
      if (p && p == G_schema[k].bytes) slot = k;
    }
    if (slot < 0) luaL_argerror(L, i, "Need a string or userdata");
    limit = std::min<lua_Integer>(lua_Integer(G_schema[slot].size), INT_MAX);
    if (from_slot) *from_slot = slot;
  }
  lua_Integer n = luaL_checkinteger(L, i + 1);
  if (n < 0 || n > limit) luaL_argerror(L, i + 1, "size out of range");
  *size = int(n);
  return p;
}

// `from_slot`, when given, receives the saved slot the bytes belong to (left alone otherwise).
const void* getbuffer(lua_State* L, int i, int* size, int* from_slot = nullptr) {
  int t = lua_type(L, i);
  if (t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA)
    return check_pointer_size(L, i, size, from_slot);
  if (t != LUA_TSTRING) luaL_argerror(L, i, "Need a string or userdata");
  size_t len;
  const char* s = lua_tolstring(L, i, &len);
  if (len > size_t(INT_MAX)) luaL_argerror(L, i, "string too long");
  *size = int(len);
  return s;
}

// The output buffer of "encode", "pack" and "unpack": the closure's two upvalues.
struct closure_buffer {
  void* data;
  lua_Integer size;
};

closure_buffer current_buffer(lua_State* L) {
  return {lua_touserdata(L, lua_upvalueindex(1)), lua_tointeger(L, lua_upvalueindex(2))};
}

// Doubles the buffer until it holds `need` bytes; the old block is left to the collector.
void expand_buffer(lua_State* L, closure_buffer* b, lua_Integer need) {
  lua_Integer sz = std::max<lua_Integer>(b->size, 1);
  while (sz < need) {
    sz *= 2;
    if (sz > kMaxBuffer) break;
  }
  if (sz > kMaxBuffer) luaL_error(L, "object is too large (>%d)", int(kMaxBuffer));
  b->data = lua_newuserdata(L, size_t(sz));
  b->size = sz;
  lua_replace(L, lua_upvalueindex(1));
  lua_pushinteger(L, sz);
  lua_replace(L, lua_upvalueindex(2));
}

// ---- encode ----

struct encode_state {
  lua_State* L;
  const struct schema_type* type;
  int tbl_index;
  const char* array_tag;  // the array field being read, by identity of its name
  int array_index;        // stack slot of that array's table, 0 when none
  int deep;
  int iter_index;  // key of the map traversal in progress
  int array_slot;  // where the array table is kept
};

int encode_callback(schema_field_args* args);

int encode_table(lua_State* L, const struct schema_type* st, int tbl, int deep, void* buf,
                 int size) {
  lua_pushnil(L);
  lua_pushnil(L);
  encode_state s{L, st, tbl, nullptr, 0, deep, tbl + 1, tbl + 2};
  return schema_encode(st, buf, size, encode_callback, &s);
}

// Copies the string (or the text of the number) on top of the stack into the encoder's room.
int copy_text(lua_State* L, schema_field_args* args) {
  size_t len;
  const char* s = lua_tolstring(L, -1, &len);
  if (len > size_t(args->length)) {
    lua_pop(L, 1);
    return -1;
  }
  memcpy(args->value, s, len);
  lua_pop(L, 1);
  return int(len);
}

int encode_callback(schema_field_args* args) {
  auto* self = static_cast<encode_state*>(args->ud);
  lua_State* L = self->L;
  if (self->deep >= kMaxDepth) return luaL_error(L, "The table is too deep");
  if (args->index > 0) {
    if (args->name != self->array_tag) {
      self->array_tag = args->name;
      lua_getfield(L, self->tbl_index, args->name);
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        self->array_index = 0;
        return 0;
      }
      if (!lua_istable(L, -1)) {
        return luaL_error(L, ".*%s(%d) should be a table (Is a %s)", args->name, args->index,
                          luaL_typename(L, -1));
      }
      lua_replace(L, self->array_slot);
      self->array_index = self->array_slot;
      // A traversal cut short by an earlier map array must not leak its key into this one.
      lua_pushnil(L);
      lua_replace(L, self->iter_index);
    }
    if (self->array_index == 0) return 0;
    if (args->mainindex >= 0) {
      lua_pushvalue(L, self->iter_index);
      if (!lua_next(L, self->array_index)) {
        lua_pushnil(L);
        lua_replace(L, self->iter_index);
        return 0;
      }
      lua_pushvalue(L, -2);
      lua_replace(L, self->iter_index);
      lua_remove(L, -2);
    } else {
      lua_rawgeti(L, self->array_index, args->index);
    }
  } else {
    lua_getfield(L, self->tbl_index, args->name);
  }
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return 0;
  }
  switch (args->type) {
    case SCHEMA_TYPE_INTEGER: {
      if (!lua_isnumber(L, -1)) {
        return luaL_error(L, ".%s[%d] is not an integer (Is a %s)", args->name, args->index,
                          luaL_typename(L, -1));
      }
      int64_t v = lua_tointeger(L, -1);
      lua_pop(L, 1);
      if (v >= INT32_MIN && v <= INT32_MAX) {
        int32_t v32 = int32_t(v);
        memcpy(args->value, &v32, 4);
        return 4;
      }
      memcpy(args->value, &v, 8);
      return 8;
    }
    case SCHEMA_TYPE_BOOLEAN: {
      if (!lua_isboolean(L, -1)) {
        return luaL_error(L, ".%s[%d] is not a boolean (Is a %s)", args->name, args->index,
                          luaL_typename(L, -1));
      }
      int32_t v = lua_toboolean(L, -1);
      lua_pop(L, 1);
      memcpy(args->value, &v, 4);
      return 4;
    }
    case SCHEMA_TYPE_STRING: {
      int t = lua_type(L, -1);
      if (t != LUA_TSTRING && t != LUA_TNUMBER) {
        return luaL_error(L, ".%s[%d] is not a string (Is a %s)", args->name, args->index,
                          luaL_typename(L, -1));
      }
      return copy_text(L, args);
    }
    case SCHEMA_TYPE_NUMBER: {
      if (!lua_isnumber(L, -1)) {
        return luaL_error(L, ".%s[%d] is not a lua_number (Is a %s)", args->name, args->index,
                          luaL_typename(L, -1));
      }
      return copy_text(L, args);
    }
    case SCHEMA_TYPE_STRUCT: {
      if (!lua_istable(L, -1)) {
        return luaL_error(L, ".%s[%d] is not a table (Is a %s)", args->name, args->index,
                          luaL_typename(L, -1));
      }
      luaL_checkstack(L, 4, nullptr);
      int top = lua_gettop(L);
      int r = encode_table(L, args->subtype, top, self->deep + 1, args->value, args->length);
      lua_settop(L, top - 1);
      return r;
    }
    default:
      return luaL_error(L, "Invalid field type %d", args->type);
  }
}

int lencode(lua_State* L) {
  closure_buffer buf = current_buffer(L);
  schema* owner;
  const struct schema_type* st = check_type(L, 1, &owner);
  luaL_checktype(L, 2, LUA_TTABLE);
  luaL_checkstack(L, 136, nullptr);
  bundle_in_use in_use(owner);
  for (;;) {
    lua_settop(L, 2);
    int r = encode_table(L, st, 2, 0, buf.data, int(buf.size));
    if (r >= 0) {
      lua_pushlstring(L, static_cast<const char*>(buf.data), size_t(r));
      return 1;
    }
    expand_buffer(L, &buf, buf.size * 2);
  }
}

// ---- decode ----

struct decode_state {
  lua_State* L;
  const char* array_tag;
  int array_index;
  int result_index;
  int deep;
  int mainindex_tag;  // tag whose value is the element's key, -1 when none
  int key_index;      // stack slot receiving that value, 0 when none
  int array_slot;
};

int decode_callback(schema_field_args* args);

int decode_table(lua_State* L, const struct schema_type* st, int result, int deep, int mainindex,
                 int key_slot, const void* data, int size) {
  lua_pushnil(L);  // array slot
  decode_state s{L, nullptr, 0, result, deep, mainindex, key_slot, lua_gettop(L)};
  return schema_decode(st, data, size, decode_callback, &s);
}

int decode_callback(schema_field_args* args) {
  auto* self = static_cast<decode_state*>(args->ud);
  lua_State* L = self->L;
  if (self->deep >= kMaxDepth) return luaL_error(L, "The table is too deep");
  if (args->index > 0) {
    if (args->name != self->array_tag) {
      self->array_tag = args->name;
      // Sized up front: growing one element at a time would rehash the table again and again.
      bool map = args->type == SCHEMA_TYPE_STRUCT && args->mainindex >= 0;
      lua_createtable(L, map ? 0 : args->count, map ? args->count : 0);
      lua_pushvalue(L, -1);
      lua_setfield(L, self->result_index, args->name);
      lua_replace(L, self->array_slot);
      self->array_index = self->array_slot;
    }
    if (!args->value) return 0;  // the default call of an absent array
  }
  switch (args->type) {
    case SCHEMA_TYPE_INTEGER:
      lua_pushnumber(L, lua_Number(*static_cast<const int64_t*>(args->value)));
      break;
    case SCHEMA_TYPE_BOOLEAN:
      lua_pushboolean(L, uint32_t(*static_cast<const int64_t*>(args->value)) != 0);
      break;
    case SCHEMA_TYPE_STRING:
      if (args->length > 0) {
        lua_pushlstring(L, static_cast<const char*>(args->value), size_t(args->length));
      } else {
        lua_pushliteral(L, "");
      }
      break;
    case SCHEMA_TYPE_NUMBER: {
      lua_pushlstring(L, static_cast<const char*>(args->value), size_t(args->length));
      lua_Number n = lua_tonumber(L, -1);
      lua_pop(L, 1);
      lua_pushnumber(L, n);
      break;
    }
    case SCHEMA_TYPE_STRUCT: {
      luaL_checkstack(L, 4, nullptr);
      lua_createtable(L, 0, args->subtype->field_count);
      int t = lua_gettop(L);
      // Map keys only make sense for array elements; a plain struct field ignores the index.
      bool map = args->index > 0 && args->mainindex >= 0;
      int key_slot = 0;
      if (map) {
        lua_pushnil(L);
        key_slot = t + 1;
      }
      int r = decode_table(L, args->subtype, t, self->deep + 1, map ? args->mainindex : -1,
                           key_slot, args->value, args->length);
      if (r < 0 || r != args->length) {
        lua_settop(L, t - 1);
        return 1;
      }
      if (map) {
        if (lua_isnil(L, key_slot)) {
          return luaL_error(L, "Can't find main index (tag=%d) in [%s]", args->mainindex,
                            args->name);
        }
        lua_pushvalue(L, key_slot);
        lua_pushvalue(L, t);
        lua_rawset(L, self->array_index);
        lua_settop(L, t - 1);
        return 0;
      }
      lua_settop(L, t);
      break;
    }
    default:
      return luaL_error(L, "Invalid type");
  }
  if (args->index > 0) {
    lua_rawseti(L, self->array_index, args->index);
  } else {
    if (args->tag == self->mainindex_tag) {
      lua_pushvalue(L, -1);
      lua_replace(L, self->key_index);
    }
    lua_setfield(L, self->result_index, args->name);
  }
  return 0;
}

int ldecode(lua_State* L) {
  schema* owner;
  const struct schema_type* st = check_type(L, 1, &owner);
  int size;
  int slot = -1;
  const void* data = getbuffer(L, 2, &size, &slot);
  if (!lua_istable(L, -1)) lua_createtable(L, 0, st->field_count);
  luaL_checkstack(L, 200, nullptr);
  bundle_in_use in_use(owner);
  slot_in_use reading(slot);
  int result = lua_gettop(L);
  int r = decode_table(L, st, result, 0, -1, 0, data, size);
  if (r < 0) return luaL_error(L, "decode error");
  lua_settop(L, result);
  lua_pushinteger(L, r);
  return 2;
}

// ---- pack / unpack ----

int lpack(lua_State* L) {
  int n;
  const void* src = getbuffer(L, 1, &n);
  closure_buffer buf = current_buffer(L);
  lua_Integer room = lua_Integer(n) + 2 * ((lua_Integer(n) + 2047) / 2048);
  if (buf.size < room) expand_buffer(L, &buf, room);
  int r = schema_pack(src, n, buf.data, int(buf.size));
  if (r > buf.size) {
    // Padding of a short last group can outgrow the usual room; the size is exact now.
    expand_buffer(L, &buf, r);
    r = schema_pack(src, n, buf.data, int(buf.size));
    if (r > buf.size) return luaL_error(L, "packing error, return size = %d", r);
  }
  lua_pushlstring(L, static_cast<const char*>(buf.data), size_t(r));
  return 1;
}

int lunpack(lua_State* L) {
  int n;
  const void* src = getbuffer(L, 1, &n);
  closure_buffer buf = current_buffer(L);
  int r = schema_unpack(src, n, buf.data, int(buf.size));
  if (r < 0) return luaL_error(L, "Invalid unpack stream");
  if (r > buf.size) {
    expand_buffer(L, &buf, r);
    r = schema_unpack(src, n, buf.data, r);
    if (r < 0) return luaL_error(L, "Invalid unpack stream");
  }
  lua_pushlstring(L, static_cast<const char*>(buf.data), size_t(r));
  return 1;
}

// ---- bundles, types, protocols, slots ----

int lnewproto(lua_State* L) {
  int size;
  const void* bytes;
  int t = lua_type(L, 1);
  if (t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA) {
    bytes = check_pointer_size(L, 1, &size, nullptr);
  } else {
    size_t len;
    bytes = luaL_checklstring(L, 1, &len);
    if (len > size_t(INT_MAX)) return 0;
    size = int(len);
  }
  live_bundles().reserve(live_bundles().size() + 1);
  schema* s = schema_create(bytes, size);
  if (!s) return 0;
  live_bundles().push_back(s);
  lua_pushlightuserdata(L, s);
  return 1;
}

int ldeleteproto(lua_State* L) {
  schema* s = check_schema(L, 1);
  if (busy_bundles().count(s)) return luaL_error(L, "schema object in use");
  auto& live = live_bundles();
  live.erase(std::find(live.begin(), live.end(), s));
  schema_release(s);
  return 0;
}

int ldumpproto(lua_State* L) {
  schema_dump(check_schema(L, 1));
  return 0;
}

int lquerytype(lua_State* L) {
  schema* s = check_schema(L, 1);
  const char* name = luaL_checkstring(L, 2);
  struct schema_type* t = schema_type(s, name);
  if (!t) return luaL_error(L, "type %s not found", name);
  lua_pushlightuserdata(L, t);
  return 1;
}

void push_type(lua_State* L, struct schema_type* t) {
  if (t) {
    lua_pushlightuserdata(L, t);
  } else {
    lua_pushnil(L);
  }
}

int lprotocol(lua_State* L) {
  schema* s = check_schema(L, 1);
  int tag;
  int t = lua_type(L, 2);
  if (t == LUA_TNUMBER) {
    lua_Number n = lua_tonumber(L, 2);
    if (!(n >= INT_MIN && n <= INT_MAX)) return 0;  // no tag this far out; keeps NaN out too
    tag = int(lua_tointeger(L, 2));
    const char* name = schema_protoname(s, tag);
    if (!name) return 0;
    lua_pushstring(L, name);
  } else if (t == LUA_TSTRING) {
    tag = schema_prototag(s, lua_tostring(L, 2));
    if (tag < 0) return 0;
    lua_pushinteger(L, tag);
  } else {
    return 0;
  }
  push_type(L, schema_protoquery(s, tag, 0));
  push_type(L, schema_protoquery(s, tag, 1));
  return 3;
}

int check_slot(lua_State* L, int i) {
  lua_Integer slot = luaL_optinteger(L, i, 0);
  if (slot < 0 || slot >= kSlots) {
    int shown = slot < INT_MIN ? INT_MIN : slot > INT_MAX ? INT_MAX : int(slot);
    luaL_error(L, "Invalid global slot index %d", shown);
  }
  return int(slot);
}

int lsaveproto(lua_State* L) {
  size_t len;
  const char* bytes = luaL_checklstring(L, 1, &len);
  int slot = check_slot(L, 2);
  if (G_schema_readers[slot] > 0) return luaL_error(L, "global slot %d in use", slot);
  void* copy = malloc(len > 0 ? len : 1);
  if (!copy) return luaL_error(L, "not enough memory");
  memcpy(copy, bytes, len);
  free(G_schema[slot].bytes);
  G_schema[slot] = {copy, len};
  return 0;
}

int lloadproto(lua_State* L) {
  int slot = check_slot(L, 1);
  if (!G_schema[slot].bytes) return luaL_error(L, "nil schema at index %d", slot);
  lua_pushlightuserdata(L, G_schema[slot].bytes);
  lua_pushinteger(L, lua_Integer(G_schema[slot].size));
  return 2;
}

void pushfunction_withbuffer(lua_State* L, const char* name, lua_CFunction f) {
  lua_newuserdata(L, kInitialBuffer);
  lua_pushinteger(L, kInitialBuffer);
  lua_pushcclosure(L, f, 2);
  lua_setfield(L, -2, name);
}

}  // namespace

extern "C" int luaopen_schema_core(lua_State* L) {
  static const luaL_Reg l[] = {
      {"newproto", lnewproto},   {"deleteproto", ldeleteproto}, {"dumpproto", ldumpproto},
      {"querytype", lquerytype}, {"decode", ldecode},           {"protocol", lprotocol},
      {"loadproto", lloadproto}, {"saveproto", lsaveproto},     {nullptr, nullptr},
  };
  luaL_register(L, "schema.core", l);
  pushfunction_withbuffer(L, "encode", lencode);
  pushfunction_withbuffer(L, "pack", lpack);
  pushfunction_withbuffer(L, "unpack", lunpack);
  return 1;
}
