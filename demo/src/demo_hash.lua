-- Shows the hash module and the script-library extensions at work, in a few lines.
local M = {}

function M.run()
  local text = "gameshell"
  print("md5(" .. text .. ") = " .. hash.md5(text, #text))
  local b64 = hash.base64encode(text, #text)
  print("base64: " .. b64 .. " -> " .. hash.base64decode(b64, #b64))
  local zlib = require("zlib")
  local long = string.rep("all work and no play ", 50)
  local z = zlib.compress(long, #long)
  print(string.format("zlib: %d -> %d bytes, round trip %s", #long, #z,
                      tostring(zlib.uncompress(z, #z) == long)))
  local cjson = require("cjson")
  local t = cjson.decode('{"name":"hero","guild":null}')
  print("cjson: guild = " .. tostring(t.guild) .. ", name = " .. t.name)
end

return M
