-- The demo entry script: shows which native modules are present, then listens for lifecycle and
-- relayed events. Each subsystem's own demo lives in src/demo_<name>.lua and is run if present.
print("gameshell demo: entry script running")

local function present(name, value)
  print(string.format("  %-12s %s", name, value ~= nil and "present" or "absent"))
end
print("modules:")
present("cc", cc)
present("lpeg", lpeg)
present("hash", hash)
present("SystemUtil", SystemUtil)
present("SDKUtil", SDKUtil)
present("schema.core", package.loaded["schema.core"])
present("sk", sk)

local dispatcher = cc.Director:getInstance():getEventDispatcher()
local events = {
  "event_come_to_background", "event_come_to_foreground", "login_data_refesh", "pay_success",
  "pay_give_up", "pay_failure", "play_video_end", "on_window_focus", "mm_come_to_foreground",
  "mm_come_to_background", "push_message",
}
for _, name in ipairs(events) do
  dispatcher:addCustomEventListener(name, function(event)
    print("event: " .. event:getEventName())
  end)
end

for _, demo in ipairs({"demo_hash", "demo_schema", "demo_systemutil", "demo_skeleton", "demo_sdk"}) do
  local ok, mod = pcall(require, "src." .. demo)
  if ok and type(mod) == "table" and mod.run then
    local ran, err = pcall(mod.run)
    if not ran then print(demo .. " failed: " .. tostring(err)) end
  end
end
print("gameshell demo: waiting for events")
