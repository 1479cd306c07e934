// The native side of the script class "SystemUtil": one static function per script function.
// Functions the iOS build does not support stay here, do nothing and return "", so scripts
// written for several platforms run unchanged.
#pragma once

#include <string>

class SystemUtil {
 public:
  SystemUtil() = delete;

  static void playVideo(std::string name);  // the name is not used: always "piantou.mp4"
  static void resumeVideo();
  static void pauseVideo();
  static void stopVideo();

  // Device strings from a synchronous device-information fetch; "" when unknown.
  static std::string getResolution();
  static std::string getDeviceName();
  static std::string getVersion();
  static std::string getISPID();  // carrier name, "Unknown" without one
  // 0 none, 1 Wi-Fi, 2 2G or unidentified cellular, 3 3G, 4 LTE.
  static int getNetWokType();
  static int getVisibleViewW();  // pixels of the current display mode
  static int getVisibleViewH();
  // The persistent device identifier: MD5 of the keychain-kept vendor UUID, 32 upper-case
  // hexadecimal digits. The argument is not used.
  static std::string getUUID(bool unused);
  static std::string getPhoneNum();

  static void loadWebView(std::string url, float x, float y, float width, float height);
  static void removeWebView();
  static void openUrl(std::string url);
  static std::string getPicturePath();  // the documents directory

  // No effect on iOS.
  static void showToast(std::string text, bool longDuration);
  static void rateApp(std::string a, std::string b, std::string c);
  static void sampleShare(std::string a, std::string b, std::string c);
  static void setNotificationWithTime(std::string a, std::string b, std::string c, std::string d,
                                      std::string e, int time, bool repeat);
  static void initNotification(bool on);
  static std::string getTimeInMillis();
  static std::string getTimesMiddleInMillis();
  static void cleanNotificationInfo();
  static void cancelNotifiByID(int id);
  static void downloadApp(std::string a, std::string b, std::string c);
  static void exitGame();
  static void restartGame();
  static void onHome();
  static void cleanPreferencesXML(std::string name);
};
