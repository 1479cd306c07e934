-- Shows "schema.core" at work: builds a small bundle, then encodes, packs, unpacks and decodes.
local M = {}

-- Bundles come from the game's own tooling; this one is written here in a few lines instead.
local function le16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
local function le32(v) return le16(v % 65536) .. le16(math.floor(v / 65536)) end

-- A record: descriptors (0 = data chunk, even = inline value, odd = skip) and its chunks.
local function record(items)
  local desc, data = {}, {}
  for _, it in ipairs(items) do
    if type(it) == "string" then
      desc[#desc + 1] = le16(0)
      data[#data + 1] = le32(#it) .. it
    elseif it.skip then
      desc[#desc + 1] = le16(2 * it.skip - 1)
    else
      desc[#desc + 1] = le16((it.value + 1) * 2)
    end
  end
  return le16(#desc) .. table.concat(desc) .. table.concat(data)
end

local function array(elems)
  local out = {}
  for i, e in ipairs(elems) do out[i] = le32(#e) .. e end
  return table.concat(out)
end

-- A field: name, builtin code (0 integer, 1 boolean, 2 string) or struct type index, tag.
local function field(name, tag, builtin, typeIndex, isArray)
  local items = {name}
  if builtin then
    items[#items + 1] = {value = builtin}
    items[#items + 1] = {skip = 1}
  else
    items[#items + 1] = {skip = 1}
    items[#items + 1] = {value = typeIndex}
  end
  items[#items + 1] = {value = tag}
  if isArray then items[#items + 1] = {value = 1} end
  return record(items)
end

local function bundle()
  local item = record({"Item", array({field("id", 0, 0), field("name", 1, 2)})})
  local player = record({"Player", array({
    field("name", 0, 2), field("level", 1, 0), field("vip", 2, 1),
    field("items", 3, nil, 0, true), field("scores", 4, 0, nil, true),
  })})
  local login = record({"login", {value = 1}, {value = 1}, {value = 1}})
  return record({array({item, player}), array({login})})
end

function M.run()
  local core = require("schema.core")
  local S = core.newproto(bundle())
  local name, request = core.protocol(S, 1)
  local msg = {name = "hero", level = 12, vip = true, scores = {3, 1, 4},
               items = {{id = 7, name = "sword"}, {id = 9, name = "shield"}}}
  local bytes = core.encode(request, msg)
  local packed = core.pack(bytes)
  local back = core.decode(request, core.unpack(packed))
  print(string.format("schema: protocol %s, %d bytes encoded, %d packed", name, #bytes, #packed))
  print(string.format("schema: %s level %d vip %s, items %s and %s, scores %d %d %d", back.name,
                      back.level, tostring(back.vip), back.items[1].name, back.items[2].name,
                      back.scores[1], back.scores[2], back.scores[3]))
  core.deleteproto(S)
end

return M
