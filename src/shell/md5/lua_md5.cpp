// The "hash" script module. Scratch buffers are script-owned userdata so that a script error
// raised while pushing a result cannot leak them.
#include "shell/md5/lua_md5.h"

#include <cstring>

#include "engine/base64.h"
#include "engine/network/lua_data_args.h"
#include "engine/tolua.h"
#include "shell/md5/hl_md5.h"

namespace {

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// hash.md5(data, length): 32 lower-case hexadecimal digits.
int xxx_md5(lua_State* L) {
  std::string_view data = gs::checkDataArgs(L, "#ferror in function 'md5'.");
  HL_MD5_CTX ctx;
  MD5::MD5Init(&ctx);
  MD5::MD5Update(&ctx, bytes(data), static_cast<unsigned int>(data.size()));
  unsigned char digest[16];
  MD5::MD5Final(digest, &ctx);
  static const char kHex[] = "0123456789abcdef";
  char text[32];
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  lua_pushlstring(L, text, sizeof(text));
  return 1;
}

// hash.base64encode(data, length): the Base64 text.
int base64encode(lua_State* L) {
  std::string_view data = gs::checkDataArgs(L, "#ferror in function 'base64encode'.");
  size_t len = cocos2d::base64EncodedLength(data.size());
  auto* text = static_cast<char*>(lua_newuserdata(L, len ? len : 1));
  cocos2d::base64EncodeTo(bytes(data), data.size(), text);
  lua_pushlstring(L, text, len);
  return 1;
}

// hash.base64decode(text, length): the decoded bytes up to the first zero byte, or nil.
int base64decode(lua_State* L) {
  std::string_view text = gs::checkDataArgs(L, "#ferror in function 'base64decode'.");
  auto* out =
      static_cast<unsigned char*>(lua_newuserdata(L, cocos2d::base64DecodedMaxLength(text.size())));
  std::optional<size_t> len = cocos2d::base64DecodeTo(bytes(text), text.size(), out);
  if (!len) {
    lua_pushnil(L);
    return 1;
  }
  const void* zero = std::memchr(out, 0, *len);
  size_t n = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - out) : *len;
  lua_pushlstring(L, reinterpret_cast<const char*>(out), n);
  return 1;
}

}  // namespace

int register_md5(lua_State* L) {
  tolua_open(L);
  tolua_module(L, nullptr, 0);
  tolua_beginmodule(L, nullptr);
  tolua_module(L, "hash", 0);
  tolua_beginmodule(L, "hash");
  tolua_function(L, "md5", xxx_md5);
  tolua_function(L, "base64encode", base64encode);
  tolua_function(L, "base64decode", base64decode);
  tolua_endmodule(L);
  tolua_endmodule(L);
  return 1;
}
