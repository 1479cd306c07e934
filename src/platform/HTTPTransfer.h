// The one HTTP transfer engine under every URL load of the process (connections, synchronous
// fetches, web views): libcurl transfers driven by a single transfer thread.
//
// Every transfer: http and https only; a connect time-out and the request's total time-out,
// both multiplied by the setting "http.timeoutScale"; bodies capped at kMaxBodyBytes; at most
// kMaxRedirects redirects; cookies from and into the shared cookie storage, looked up again for
// each redirect. A request that carries credentials follows no redirect: its 3xx reply is the
// response (see carriesCredentials). "tls.caFile" adds a CA bundle to the system's for https.
//
// httpGlobalInit() initialises libcurl once; call it on the main thread before any other thread
// exists (the first transfer does it too). httpAbandonAll() ends every transfer in flight at
// once, without their completions (a synchronous fetch waiting on any thread returns an error),
// and makes later transfers fail at once: the host calls it on its way out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/NSURLRequest.h"

namespace platform {

void httpGlobalInit();
void httpAbandonAll();
bool httpAbandoned();
// Undoes httpAbandonAll for the rest of the process (tests that abandon and go on).
void httpAllowTransfersAgain();

// "http.timeoutScale", default 1: multiplies every time-out given to a transfer.
double httpTimeoutScale();

// True when redirects must not be followed for `request`: it has a body, an Authorization or
// Cookie header, user information in its URL, or a query item whose name contains "key",
// "token", "secret", "session" or "sign" in any letter case.
bool carriesCredentials(const NSURLRequest& request);

// `ref` (a Location value) read against `base`; empty optional when it is no URL.
std::optional<std::string> httpResolveURL(const std::string& base, const std::string& ref);

class HTTPTransfer {
 public:
  static constexpr size_t kMaxBodyBytes = 16u << 20;
  static constexpr int kMaxRedirects = 10;
  static constexpr double kConnectTimeoutSeconds = 15;

  enum class Redirects {
    kFollow,   // followed here, unless the request carries credentials
    kDeliver,  // never followed: the 3xx reply is the response (its Location made absolute)
  };

  // Called on the transfer thread, in this order: `response` once when the final reply's headers
  // are in, `data` for each piece of its body, `done` once (error empty on success). When the
  // transfer cannot start, `done` runs on the calling thread before start returns. A cancelled
  // transfer calls nothing more once cancel returned on the transfer thread; an abandoned one
  // calls only `abandoned`.
  struct Handlers {
    std::function<void(const NSHTTPURLResponse&)> response;
    std::function<void(std::string_view)> data;
    std::function<void(const std::optional<NSError>&)> done;
    std::function<void()> abandoned;
  };

  static std::shared_ptr<HTTPTransfer> start(const NSURLRequest& request, Redirects redirects,
                                             Handlers handlers);
  // Ends the transfer; safe from any thread. Handlers may still run on the transfer thread
  // while it takes effect: callers that deliver elsewhere keep their own flag.
  void cancel();

  struct State;  // the transfer thread's record of this transfer

 private:
  explicit HTTPTransfer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace platform
