-- Demo of the script class "SDKUtil": once the opening video has ended, signs in through the
-- login page, prints who signed in (the uid and login type; the token stays in the login text),
-- then pays twice. The events file plays the pages and the payment kits' reports.
local M = {}

local cjson = require("cjson")
local payments = 0
local routes = {"Alipay", "WeChat Pay"}

local function pay(uid)
  payments = payments + 1
  print(string.format("SDKUtil demo: payment %d (%s)", payments, routes[payments]))
  SDKUtil:payment(cjson.encode({
    areaId = 1, sdkUserId = uid, roleId = "20001", price = 6, proName = "60 Starstones",
    proId = "starstone60", memo = "demo order " .. payments, username = "player", city = "demo",
  }))
end

function M.run()
  if not SDKUtil then
    print("SDKUtil demo: class not registered")
    return
  end
  local dispatcher = cc.Director:getInstance():getEventDispatcher()
  local uid = ""
  dispatcher:addCustomEventListener("login_data_refesh", function()
    local ok, info = pcall(cjson.decode, SDKUtil:getLoginInfo())
    if not ok or type(info) ~= "table" then
      print("SDKUtil demo: no login text")
      return
    end
    uid = tostring(info.uid)
    print(string.format("SDKUtil demo: signed in, uid %s, login type %s", uid, tostring(info.type)))
    if payments == 0 then pay(uid) end
  end)
  for _, name in ipairs({"pay_success", "pay_give_up", "pay_failure"}) do
    dispatcher:addCustomEventListener(name, function()
      print(string.format("SDKUtil demo: payment %d ended with %s", payments, name))
      -- The second payment starts once the first has ended for good.
      if payments == 1 then pay(uid) end
    end)
  end
  -- As in the game, the login page comes once the opening video has ended.
  local opened = false
  dispatcher:addCustomEventListener("play_video_end", function()
    if opened then return end
    opened = true
    print("SDKUtil demo: opening the login page")
    SDKUtil:openLogin()
  end)
end

return M
