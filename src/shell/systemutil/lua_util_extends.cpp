// Script bindings of "SystemUtil", on the shared binding glue of engine/tolua.h.
#include "shell/systemutil/lua_util_extends.h"

#include <string>

#include "engine/tolua.h"
#include "shell/systemutil/SystemUtil.h"

namespace {

using tolua::boolArg;
using tolua::floatArg;
using tolua::intArg;

const tolua::Binding kSystemUtil{"SystemUtil", "#ferror in function 'SystemUtil'."};

// A C string: nothing from a NUL on.
std::string stringArg(lua_State* L, int lo) {
  return tolua::cStringArg(L, lo);
}

int tolua_play_video(lua_State* L) {
  kSystemUtil.checkArgs(L, "s");
  return kSystemUtil.noResult(L, [&] { SystemUtil::playVideo(stringArg(L, 2)); });
}

int tolua_play_video_resume(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::resumeVideo);
}
int tolua_play_video_pause(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::pauseVideo);
}
int tolua_play_video_stop(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::stopVideo);
}
int lua_get_resolution(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getResolution);
}
int lua_get_isp_id(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getISPID);
}
int lua_get_network_type(lua_State* L) {
  return kSystemUtil.numberResult(L, SystemUtil::getNetWokType);
}
int lua_get_visible_view_w(lua_State* L) {
  return kSystemUtil.numberResult(L, SystemUtil::getVisibleViewW);
}
int lua_get_visible_view_h(lua_State* L) {
  return kSystemUtil.numberResult(L, SystemUtil::getVisibleViewH);
}

int lua_get_uuid(lua_State* L) {
  kSystemUtil.checkArgs(L, "b");
  return kSystemUtil.textResult(L, [&] { return SystemUtil::getUUID(boolArg(L, 2)); });
}

int lua_get_device_name(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getDeviceName);
}
int lua_get_phone_num(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getPhoneNum);
}
int lua_get_version(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getVersion);
}

int lua_lodeWebView(lua_State* L) {
  kSystemUtil.checkArgs(L, "snnnn");
  return kSystemUtil.noResult(L, [&] {
    SystemUtil::loadWebView(stringArg(L, 2), floatArg(L, 3), floatArg(L, 4), floatArg(L, 5),
                            floatArg(L, 6));
  });
}

int lua_remove_web_view(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::removeWebView);
}

int show_toast(lua_State* L) {
  kSystemUtil.checkArgs(L, "sb");
  return kSystemUtil.noResult(L, [&] { SystemUtil::showToast(stringArg(L, 2), boolArg(L, 3)); });
}

int rate_app(lua_State* L) {
  kSystemUtil.checkArgs(L, "sss");
  return kSystemUtil.noResult(
      L, [&] { SystemUtil::rateApp(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4)); });
}

int sample_share(lua_State* L) {
  kSystemUtil.checkArgs(L, "sss");
  return kSystemUtil.noResult(
      L, [&] { SystemUtil::sampleShare(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4)); });
}

int lua_open_url(lua_State* L) {
  kSystemUtil.checkArgs(L, "s");
  return kSystemUtil.noResult(L, [&] { SystemUtil::openUrl(stringArg(L, 2)); });
}

int lua_get_picture_path(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getPicturePath);
}

int lua_set_notification_with_time(lua_State* L) {
  kSystemUtil.checkArgs(L, "sssssnb");
  return kSystemUtil.noResult(L, [&] {
    SystemUtil::setNotificationWithTime(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4),
                                        stringArg(L, 5), stringArg(L, 6), intArg(L, 7),
                                        boolArg(L, 8));
  });
}

int lua_init_notification(lua_State* L) {
  kSystemUtil.checkArgs(L, "b");
  return kSystemUtil.noResult(L, [&] { SystemUtil::initNotification(boolArg(L, 2)); });
}

int lua_get_time_in_millis(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getTimeInMillis);
}
int lua_get_times_middle_in_millis(lua_State* L) {
  return kSystemUtil.textResult(L, SystemUtil::getTimesMiddleInMillis);
}
int lua_clean_notification_info(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::cleanNotificationInfo);
}

int lua_cancel_notifi_by_id(lua_State* L) {
  kSystemUtil.checkArgs(L, "n");
  return kSystemUtil.noResult(L, [&] { SystemUtil::cancelNotifiByID(intArg(L, 2)); });
}

int lua_download_app(lua_State* L) {
  kSystemUtil.checkArgs(L, "sss");
  return kSystemUtil.noResult(
      L, [&] { SystemUtil::downloadApp(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4)); });
}

int lua_exit_game(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::exitGame);
}
int lua_restart_game(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::restartGame);
}
int lua_on_home(lua_State* L) {
  return kSystemUtil.noResult(L, SystemUtil::onHome);
}

int lua_clean_preferences_xml(lua_State* L) {
  kSystemUtil.checkArgs(L, "s");
  return kSystemUtil.noResult(L, [&] { SystemUtil::cleanPreferencesXML(stringArg(L, 2)); });
}

// The script names, in registration order.
const luaL_Reg kFunctions[] = {
    {"playVideo", tolua_play_video},
    {"resumeVideo", tolua_play_video_resume},
    {"pauseVideo", tolua_play_video_pause},
    {"stopVideo", tolua_play_video_stop},
    {"getResolution", lua_get_resolution},
    {"getISPID", lua_get_isp_id},
    {"getNetWokType", lua_get_network_type},
    {"getVisibleViewW", lua_get_visible_view_w},
    {"getVisibleViewH", lua_get_visible_view_h},
    {"getUUID", lua_get_uuid},
    {"getDeviceName", lua_get_device_name},
    {"getPhoneNum", lua_get_phone_num},
    {"getVersion", lua_get_version},
    {"lodeWebView", lua_lodeWebView},
    {"removeWebView", lua_remove_web_view},
    {"showToast", show_toast},
    {"rateApp", rate_app},
    {"sampleShare", sample_share},
    {"openUrl", lua_open_url},
    {"getPicturePath", lua_get_picture_path},
    {"setNotificationWithTime", lua_set_notification_with_time},
    {"initNotification", lua_init_notification},
    {"getTimeInMillis", lua_get_time_in_millis},
    {"getTimesMiddleInMillis", lua_get_times_middle_in_millis},
    {"cleanNotificationInfo", lua_clean_notification_info},
    {"cancelNotifiByID", lua_cancel_notifi_by_id},
    {"downloadApp", lua_download_app},
    {"exitGame", lua_exit_game},
    {"restartGame", lua_restart_game},
    {"onHome", lua_on_home},
    {"cleanPreferencesXML", lua_clean_preferences_xml},
    {nullptr, nullptr},
};

}  // namespace

int tolua_util_reg_function(lua_State* L) {
  tolua_static_class(L, kSystemUtil.type, "cc.Ref", kFunctions);
  return 1;
}
