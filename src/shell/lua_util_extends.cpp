// Script bindings of "SystemUtil". Each binding tests its arguments before any native object
// exists, so the script error never jumps over a destructor; C++ exceptions of the native side
// are turned into the same script error after their catch block has ended.
#include "shell/lua_util_extends.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

#include "engine/tolua.h"
#include "shell/SystemUtil.h"

namespace {

const char kClass[] = "SystemUtil";
// The first two characters tell tolua_error to describe the wrong argument from err; nativeFailed
// starts after them and yields "error in function 'SystemUtil'.".
const char kError[] = "#ferror in function 'SystemUtil'.";

// Argument 1 must be the class table; `kinds` lists the further arguments in order:
// 's' string (nil passes), 'n' number, 'b' boolean (must be present; nil passes).
void checkArgs(lua_State* L, const char* kinds) {
  // Filled by the first test that fails; the loop condition then stops further tests, so it still
  // describes that argument.
  tolua_Error err{};
  bool ok = tolua_isusertable(L, 1, kClass, 0, &err) != 0;
  for (int i = 0; ok && kinds[i]; ++i) {
    // Position 1 is the class table, so kinds[0] belongs to index 2: "snnnn" tests indices 2 to 6.
    int lo = i + 2;
    switch (kinds[i]) {
      case 's':
        ok = tolua_isstring(L, lo, 0, &err) != 0;
        break;
      case 'n':
        ok = tolua_isnumber(L, lo, 0, &err) != 0;
        break;
      default:
        ok = tolua_isboolean(L, lo, 0, &err) != 0;
        break;
    }
  }
  if (!ok) tolua_error(L, kError, &err);
}

// nil reads as "".
std::string stringArg(lua_State* L, int lo) {
  // The text is taken as a C string and ends at its first zero byte.
  const char* s = tolua_tostring(L, lo, nullptr);
  return s ? std::string(s) : std::string();
}

// Out-of-range conversions are undefined behaviour in C++, so clamp first.
float floatArg(lua_State* L, int lo) {
  double d = tolua_tonumber(L, lo, 0);
  // Infinity and NaN exist as float values and pass unchanged; 1e39 becomes FLT_MAX and -1e39 its
  // negative.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) d = d > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(d);
}

// Cuts the fraction toward zero, then clamps: 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT_MAX.
// The clamps compare doubles, which hold both int limits exactly.
int intArg(lua_State* L, int lo) {
  double d = std::trunc(tolua_tonumber(L, lo, 0));
  // Must come before the range tests: comparisons with NaN are false, so it would reach the cast.
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (d <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(d);
}

// An explicit nil reads as false.
bool boolArg(lua_State* L, int lo) {
  return tolua_toboolean(L, lo, 0) != 0;
}

// Runs f and reports whether it finished without a C++ exception. The handler only returns false,
// so callers raise the script error once the exception object is gone.
template <class F>
bool native(F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    return false;
  }
}

// Leaves through luaL_error and does not come back; the int result only lets callers write it in a
// return statement. Objects with destructors must be gone before this call.
int nativeFailed(lua_State* L) {
  return luaL_error(L, "%s", kError + 2);
}

template <class F>
int noResult(lua_State* L, F&& f) {
  return native(f) ? 0 : nativeFailed(L);
}

template <class F>
int textResult(lua_State* L, F&& f) {
  bool ok;
  {
    // text lives only in this block: the script gets its own copy, and the string is destroyed
    // before nativeFailed can jump past its destructor.
    std::string text;
    ok = native([&] { text = f(); });
    if (ok) lua_pushlstring(L, text.data(), text.size());
  }
  return ok ? 1 : nativeFailed(L);
}

// A plain number has no destructor, so unlike textResult this one needs no inner block before the
// error.
template <class F>
int numberResult(lua_State* L, F&& f) {
  lua_Number n = 0;
  if (!native([&] { n = static_cast<lua_Number>(f()); })) return nativeFailed(L);
  lua_pushnumber(L, n);
  return 1;
}

int tolua_play_video(lua_State* L) {
  checkArgs(L, "s");
  return noResult(L, [&] { SystemUtil::playVideo(stringArg(L, 2)); });
}

// Bindings without parameters pass the native function itself and test nothing, so both a dot call
// and a colon call from the script work.
int tolua_play_video_resume(lua_State* L) {
  return noResult(L, SystemUtil::resumeVideo);
}
int tolua_play_video_pause(lua_State* L) {
  return noResult(L, SystemUtil::pauseVideo);
}
int tolua_play_video_stop(lua_State* L) {
  return noResult(L, SystemUtil::stopVideo);
}
int lua_get_resolution(lua_State* L) {
  return textResult(L, SystemUtil::getResolution);
}
int lua_get_isp_id(lua_State* L) {
  return textResult(L, SystemUtil::getISPID);
}
int lua_get_network_type(lua_State* L) {
  return numberResult(L, SystemUtil::getNetWokType);
}
int lua_get_visible_view_w(lua_State* L) {
  return numberResult(L, SystemUtil::getVisibleViewW);
}
int lua_get_visible_view_h(lua_State* L) {
  return numberResult(L, SystemUtil::getVisibleViewH);
}

// A call without the boolean is a script error, while an explicit nil counts as false.
int lua_get_uuid(lua_State* L) {
  checkArgs(L, "b");
  return textResult(L, [&] { return SystemUtil::getUUID(boolArg(L, 2)); });
}

int lua_get_device_name(lua_State* L) {
  return textResult(L, SystemUtil::getDeviceName);
}
int lua_get_phone_num(lua_State* L) {
  return textResult(L, SystemUtil::getPhoneNum);
}
int lua_get_version(lua_State* L) {
  return textResult(L, SystemUtil::getVersion);
}

// Indices 3 to 6 are the four numbers after the text; the letters here and the indices in the
// lambda must change together.
int lua_lodeWebView(lua_State* L) {
  checkArgs(L, "snnnn");
  return noResult(L, [&] {
    SystemUtil::loadWebView(stringArg(L, 2), floatArg(L, 3), floatArg(L, 4), floatArg(L, 5),
                            floatArg(L, 6));
  });
}

int lua_remove_web_view(lua_State* L) {
  return noResult(L, SystemUtil::removeWebView);
}

int show_toast(lua_State* L) {
  checkArgs(L, "sb");
  return noResult(L, [&] { SystemUtil::showToast(stringArg(L, 2), boolArg(L, 3)); });
}

// A nil in place of one of the three texts passes the test and arrives as an empty string.
int rate_app(lua_State* L) {
  checkArgs(L, "sss");
  return noResult(L,
                  [&] { SystemUtil::rateApp(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4)); });
}

int sample_share(lua_State* L) {
  checkArgs(L, "sss");
  return noResult(
      L, [&] { SystemUtil::sampleShare(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4)); });
}

int lua_open_url(lua_State* L) {
  checkArgs(L, "s");
  return noResult(L, [&] { SystemUtil::openUrl(stringArg(L, 2)); });
}

int lua_get_picture_path(lua_State* L) {
  return textResult(L, SystemUtil::getPicturePath);
}

// Seven arguments at indices 2 to 8: five texts, a number cut to int by intArg, and a boolean. The
// conversions run inside the lambda, so a failed allocation while building a string also ends as
// the script error.
int lua_set_notification_with_time(lua_State* L) {
  checkArgs(L, "sssssnb");
  return noResult(L, [&] {
    SystemUtil::setNotificationWithTime(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4),
                                        stringArg(L, 5), stringArg(L, 6), intArg(L, 7),
                                        boolArg(L, 8));
  });
}

int lua_init_notification(lua_State* L) {
  checkArgs(L, "b");
  return noResult(L, [&] { SystemUtil::initNotification(boolArg(L, 2)); });
}

int lua_get_time_in_millis(lua_State* L) {
  return textResult(L, SystemUtil::getTimeInMillis);
}
int lua_get_times_middle_in_millis(lua_State* L) {
  return textResult(L, SystemUtil::getTimesMiddleInMillis);
}
int lua_clean_notification_info(lua_State* L) {
  return noResult(L, SystemUtil::cleanNotificationInfo);
}

// A fractional id is cut toward zero and one beyond int is clamped, so 7.9 cancels 7.
int lua_cancel_notifi_by_id(lua_State* L) {
  checkArgs(L, "n");
  return noResult(L, [&] { SystemUtil::cancelNotifiByID(intArg(L, 2)); });
}

int lua_download_app(lua_State* L) {
  checkArgs(L, "sss");
  return noResult(
      L, [&] { SystemUtil::downloadApp(stringArg(L, 2), stringArg(L, 3), stringArg(L, 4)); });
}

int lua_exit_game(lua_State* L) {
  return noResult(L, SystemUtil::exitGame);
}
int lua_restart_game(lua_State* L) {
  return noResult(L, SystemUtil::restartGame);
}
int lua_on_home(lua_State* L) {
  return noResult(L, SystemUtil::onHome);
}

int lua_clean_preferences_xml(lua_State* L) {
  checkArgs(L, "s");
  return noResult(L, [&] { SystemUtil::cleanPreferencesXML(stringArg(L, 2)); });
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

// The list ends at its null pair, so a new binding must be added before that entry to be
// registered.
int tolua_util_reg_function(lua_State* L) {
  tolua_static_class(L, kClass, "cc.Ref", kFunctions);
  return 1;
}
