// The (data, length) argument pair shared by the byte-string script functions ("hash", "zlib").
#pragma once

#include <lua.hpp>

#include <string_view>

namespace gs {

// Tests arguments 1 and 2 the tolua way (a string or number, then a number, then nothing more)
// and returns the first `length` bytes of argument 1. The length drops fractions, turns negative
// values into 0 and is cut to the bytes argument 1 holds; a nil argument 1 counts as "". A failed
// test raises `errorText` (a "#f" message) through tolua_error and does not return.
std::string_view checkDataArgs(lua_State* L, const char* errorText);

// A byte count as the scripts give it: fractions dropped, negative or NaN as 0, at most 2^32 - 1.
unsigned int toByteCount(double value);

}  // namespace gs
