// What the simulator's service handlers share with the simulator: options, fault switches, the
// slow-reply wait, the sites' addresses, and the Tolvalink token state. Internal to sim/.
#pragma once

#include <httplib.h>

#include <chrono>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "sim/Simulator.h"

namespace sim::detail {

class ServiceContext {
 public:
  virtual ~ServiceContext() = default;
  virtual const Options& options() const = 0;
  virtual bool fault(std::string_view name) const = 0;
  // Holds the calling handler for the slow delay, or less when the simulator stops.
  virtual void slowReply() = 0;
  // Waits for the gap between two pieces of a body; false when the simulator stops meanwhile.
  virtual bool pieceGap() = 0;
  virtual std::string baseURL(Site site) const = 0;
  // A fresh number for orders and issued tokens.
  virtual int nextSerial() = 0;
  // Uses up the next autoplay step when it is one of `kinds` (a page of that kind is being
  // served); empty when there is none or the next step belongs to another kind of page.
  virtual std::string takeAutoplay(std::initializer_list<std::string_view> kinds) = 0;
};

// Access tokens the Tolvalink API has issued and still honours.
class TolvaTokens {
 public:
  void add(const std::string& token);
  bool valid(const std::string& token) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string> tokens_;
};

using Recorder = std::function<void(Site, const httplib::Request&)>;

// Registers a handler that records the request before it answers.
void route(httplib::Server& server, const char* method, const std::string& pattern, Site site,
           const Recorder& record, httplib::Server::Handler handler);

void installLoginPages(httplib::Server& page, httplib::Server& login, ServiceContext& ctx,
                       const Recorder& record);
void installQuickLogin(httplib::Server& login, ServiceContext& ctx, const Recorder& record);
void installTolva(httplib::Server& server, ServiceContext& ctx, TolvaTokens& tokens,
                  const Recorder& record);
void installPayment(httplib::Server& server, Site site, ServiceContext& ctx,
                    const Recorder& record);
void installRecharge(httplib::Server& recharge, httplib::Server& alipay, ServiceContext& ctx,
                     const Recorder& record);

// A page's report address (POST, answered 204 and recorded like every request).
void installReport(httplib::Server& server, const char* path, Site site, const Recorder& record);
// "#RRGGBB" for a 0xRRGGBB colour.
std::string cssColour(unsigned rgb);

// The login result URL of a sign-in with the mod value, for the configured account.
std::string loginResultURL(const ServiceContext& ctx, std::string_view mod);
// The recharge page's marker texts.
std::string markerURL(std::string_view markerHost, std::string_view mod, std::string_view payload);

}  // namespace sim::detail
