// The script module "schema.core": bundles, types, encode/decode, pack/unpack, saved slots.
#pragma once

struct lua_State;

// Registers the module (package.loaded["schema.core"] and the global schema.core) and leaves
// the module table on the stack: returns 1, so the caller pops one value.
extern "C" int luaopen_schema_core(lua_State* L);
