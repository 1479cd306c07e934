// NSURLConnection and the synchronous fetches, on the process's one HTTP engine (HTTPTransfer.h:
// time-outs scaled by "http.timeoutScale", http/https only, 16 MiB bodies, limited redirects and
// none for requests with credentials, "tls.caFile", everything abandoned at exit).
//
// Usage:
//   NSMutableURLRequest req = NSMutableURLRequest::requestWithURL(
//       url, NSURLRequestReloadIgnoringLocalCacheData, 30);
//   req.setHTTPMethod("POST");
//   req.setHTTPBody(form);  // Content-Type defaults to application/x-www-form-urlencoded
//   NSURLConnection::sendAsynchronousRequest(req, NSOperationQueue::mainQueue(),
//       [](const std::optional<NSHTTPURLResponse>& response, const std::optional<std::string>&
//       data,
//          const std::optional<NSError>& error) { /* on the main run loop */ });
//
//   auto c = NSURLConnection::connectionWithRequest(req, weakDelegate);  // runs by itself;
//   c->cancel();                                   // keeping `c` is needed only to cancel it
//
//   std::optional<std::string> body = dataWithContentsOfURL(url);  // blocks, 60 s at most
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/HTTPTransfer.h"
#include "platform/NSURLRequest.h"

namespace platform {

// Only the main queue exists: its operations run on the main run loop.
class NSOperationQueue {
 public:
  static NSOperationQueue& mainQueue();
  void addOperationWithBlock(std::function<void()> block);

 private:
  NSOperationQueue() = default;
};

class NSURLConnection;

// Every operation is optional. Called on the main run loop, in order: one response, body pieces,
// then either the end of loading or the failure.
class NSURLConnectionDelegate {
 public:
  virtual ~NSURLConnectionDelegate() = default;
  virtual void connectionDidReceiveResponse(NSURLConnection& /*connection*/,
                                            const NSHTTPURLResponse& /*response*/) {}
  virtual void connectionDidReceiveData(NSURLConnection& /*connection*/,
                                        const std::string& /*data*/) {}
  virtual void connectionDidFinishLoading(NSURLConnection& /*connection*/) {}
  virtual void connectionDidFailWithError(NSURLConnection& /*connection*/,
                                          const NSError& /*error*/) {}
};

class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
 public:
  using CompletionHandler = std::function<void(const std::optional<NSHTTPURLResponse>& response,
                                               const std::optional<std::string>& data,
                                               const std::optional<NSError>& error)>;

  // Starts at once. The delegate is held weakly; the connection keeps itself alive until it
  // finished, failed or was cancelled. Delivery is on the main run loop.
  static std::shared_ptr<NSURLConnection> connectionWithRequest(
      const NSURLRequest& request, std::weak_ptr<NSURLConnectionDelegate> delegate);

  // The handler runs on `queue` once: with the response and the whole body (any HTTP status), or
  // with the error of a transfer failure (response and data empty).
  static void sendAsynchronousRequest(const NSURLRequest& request, NSOperationQueue& queue,
                                      CompletionHandler handler);

  // Blocks the calling thread until the reply or the request's time-out; the body (any HTTP
  // status), or empty with `error` set.
  static std::optional<std::string> sendSynchronousRequest(
      const NSURLRequest& request, std::optional<NSHTTPURLResponse>* response,
      std::optional<NSError>* error);

  // No delegate operation is called after this (call on the main thread).
  void cancel();
  const NSURLRequest& originalRequest() const { return request_; }

  NSURLConnection(const NSURLRequest& request, std::weak_ptr<NSURLConnectionDelegate> delegate)
      : request_(request), delegate_(std::move(delegate)) {}

 private:
  template <typename F>
  void deliver(F&& f);

  NSURLRequest request_;
  std::weak_ptr<NSURLConnectionDelegate> delegate_;
  std::shared_ptr<HTTPTransfer> transfer_;
  bool cancelled_ = false;  // main thread only
};

// NSData dataWithContentsOfURL: a GET with the default time-out of 60 s, blocking the caller; the
// body whatever the HTTP status, or an empty optional when the transfer failed.
std::optional<std::string> dataWithContentsOfURL(const std::string& url);

}  // namespace platform
