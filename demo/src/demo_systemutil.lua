-- Demo of the script class "SystemUtil": device strings, network type, the device identifier,
-- and the opening video with its end event.
local M = {}

function M.run()
  local U = SystemUtil
  print("SystemUtil demo:")
  print("  device name   " .. U:getDeviceName())
  print("  system        " .. U:getVersion())
  print("  resolution    " .. U:getResolution())
  print("  visible view  " .. U:getVisibleViewW() .. " x " .. U:getVisibleViewH())
  print("  carrier       " .. U:getISPID())
  print("  network type  " .. U:getNetWokType())
  -- The identifier stays out of the output; its shape is enough to show it is there.
  local uuid = U:getUUID(true)
  print("  uuid          " .. #uuid .. " hex digits, kept private")
  print("  documents     " .. U:getPicturePath())

  local dispatcher = cc.Director:getInstance():getEventDispatcher()
  dispatcher:addCustomEventListener("play_video_end", function(e)
    print("SystemUtil demo: opening video finished (" .. e:getEventName() .. ")")
  end)
  print("SystemUtil demo: playing the opening video")
  U:playVideo("piantou")
end

return M
