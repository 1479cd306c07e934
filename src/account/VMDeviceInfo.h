// The device information record (model name, device identity, system name and version, screen
// resolution in pixels, network type, carrier code) and its two fetches: the gatherer that
// fills a record on a background queue and hands it over on the main queue, and the synchronous
// fetch that fills one on the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class VMDeviceInfo {
 public:
  using Text = std::optional<std::string>;
  using Handler = std::function<void(std::shared_ptr<VMDeviceInfo>)>;

  // Returns at once; the handler runs once on the main queue with a new record. No handler,
  // nothing gathered.
  static void loginDeviceInfoWithHandler(Handler handler);
  // Fills a new record on the calling thread, absent texts as "". Never touches the main queue,
  // so the main thread may call it.
  static std::shared_ptr<VMDeviceInfo> loginDeviceInfo();

  void fetchDeviceInfo();
  Text fetchDeviceName() const;
  Text fetchDeviceUUID() const;
  Text fetchSystermVersion() const;
  Text fetchSystermName() const;
  Text fetchDeviceResolution() const;
  int64_t fetchNetWokType() const;
  Text fetchNetworkOperators() const;

  const Text& deviceName() const { return deviceName_; }
  void setDeviceName(Text v) { deviceName_ = std::move(v); }
  const Text& deviceUUID() const { return deviceUUID_; }
  void setDeviceUUID(Text v) { deviceUUID_ = std::move(v); }
  const Text& systermVersion() const { return systermVersion_; }
  void setSystermVersion(Text v) { systermVersion_ = std::move(v); }
  const Text& networkOperators() const { return networkOperators_; }
  void setNetworkOperators(Text v) { networkOperators_ = std::move(v); }
  const Text& deviceResolution() const { return deviceResolution_; }
  void setDeviceResolution(Text v) { deviceResolution_ = std::move(v); }
  const Text& systermName() const { return systermName_; }
  void setSystermName(Text v) { systermName_ = std::move(v); }
  int64_t netWorkType() const { return netWorkType_; }
  void setNetWorkType(int64_t v) { netWorkType_ = v; }

  // Diagnostic text. It carries the device identity, so it is never logged.
  std::string description() const;

  // The rules themselves, free of the platform.
  // "%d*%d" of the bounds times the scale, each truncated toward zero.
  static std::string resolutionFor(double widthPoints, double heightPoints, double scale);
  // Reachability status (0 none, 1 Wi-Fi, 2 cellular) and radio technology -> network type.
  static int64_t networkTypeFor(int status, const Text& radio);
  // Country code then network code, "(null)" standing for each absent one.
  static std::string operatorsFor(const Text& mcc, const Text& mnc);

 private:
  Text deviceName_;
  Text deviceUUID_;
  Text systermVersion_;
  Text networkOperators_;
  Text deviceResolution_;
  Text systermName_;
  int64_t netWorkType_ = 0;
};
