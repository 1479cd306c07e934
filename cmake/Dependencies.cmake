# Every outside library comes from Debian packages; each one is an imported target here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
pkg_check_modules(SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# OpenSSL's libcrypto stands in for CommonCrypto.
pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)

# The Lua 5.1 C libraries load into LuaJIT; they are linked statically into the host.
function(gs_lua_clib name file)
  find_library(${name}_LIB ${file} REQUIRED)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${${name}_LIB})
endfunction()
gs_lua_clib(lua_lpeg liblua5.1-lpeg.a)
gs_lua_clib(lua_cjson liblua5.1-cjson.a)
gs_lua_clib(lua_zlib liblua5.1-zlib.a)
gs_lua_clib(lua_socket liblua5.1-socket.a)
gs_lua_clib(lua_mime liblua5.1-mime.a)
find_path(LUA51_EXTRA_INCLUDE_DIR lua-cjson.h PATHS /usr/include/lua5.1 NO_DEFAULT_PATH REQUIRED)
set(GS_LUA_SCRIPT_DIR /usr/share/lua/5.1 CACHE PATH "LuaSocket's script modules")

# cpp-httplib (test servers and the simulator only). The packaged library is built with OpenSSL,
# zlib and Brotli: every user compiles its header with the same definitions (and gets SSLServer).
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
add_library(cpp-httplib INTERFACE IMPORTED GLOBAL)
target_link_libraries(cpp-httplib INTERFACE PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto)
