// The transfer thread hands each event to the main run loop; a cancelled connection drops what
// was already on its way there, so a delegate sees nothing after cancel.
#include "platform/NSURLConnection.h"

#include <condition_variable>
#include <mutex>

#include "platform/RunLoop.h"

namespace platform {

// Offers three ways to run an HTTPTransfer: events to a delegate, one completion block, or a
// blocking wait. The first two post their results to the main run loop, while the third sleeps on
// a condition variable that the transfer's handlers signal. What the handlers share is owned
// through a shared_ptr captured in them, so it outlives the call that started the transfer.
NSOperationQueue& NSOperationQueue::mainQueue() {
  static NSOperationQueue q;
  return q;
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
  RunLoop::main().post(std::move(block));
}

template <typename F>
void NSURLConnection::deliver(F&& f) {
  // The posted block owns the connection until it has run. The cancelled flag is read inside the
  // block, so a cancel made after posting still counts, and the delegate is locked just for the
  // call, so one already destroyed is skipped.
  RunLoop::main().post([self = shared_from_this(), f = std::forward<F>(f)]() mutable {
    if (self->cancelled_) return;
    if (auto d = self->delegate_.lock()) f(*d, *self);
  });
}

std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    const NSURLRequest& request, std::weak_ptr<NSURLConnectionDelegate> delegate) {
  auto c = std::make_shared<NSURLConnection>(request, std::move(delegate));
  HTTPTransfer::Handlers h;
  // The handlers own the connection, so it lives while the transfer holds them, even if the caller
  // drops the returned pointer.
  h.response = [c](const NSHTTPURLResponse& r) {
    c->deliver([r](NSURLConnectionDelegate& d, NSURLConnection& self) {
      d.connectionDidReceiveResponse(self, r);
    });
  };
  h.data = [c](std::string_view piece) {
    // The piece is only a view, so its bytes are copied for the block that runs later.
    c->deliver([data = std::string(piece)](NSURLConnectionDelegate& d, NSURLConnection& self) {
      d.connectionDidReceiveData(self, data);
    });
  };
  h.done = [c](const std::optional<NSError>& error) {
    c->deliver([error](NSURLConnectionDelegate& d, NSURLConnection& self) {
      if (error) {
        d.connectionDidFailWithError(self, *error);
      } else {
        d.connectionDidFinishLoading(self);
      }
    });
  };
  // Handlers may run before this assignment is done; that is harmless because deliver does not
  // read transfer_.
  c->transfer_ = HTTPTransfer::start(request, HTTPTransfer::Redirects::kFollow, std::move(h));
  return c;
}

void NSURLConnection::cancel() {
  // The flag stops blocks already posted, which cancelling the transfer alone would not take back.
  // transfer_ is null in a connection built directly with the public constructor.
  cancelled_ = true;
  if (transfer_) transfer_->cancel();
}

void NSURLConnection::sendAsynchronousRequest(const NSURLRequest& request, NSOperationQueue& queue,
                                              CompletionHandler handler) {
  struct Reply {
    std::optional<NSHTTPURLResponse> response;
    std::string body;
  };
  // No mutex guards the reply: it relies on the response and data handlers having finished before
  // done queues the block that reads it.
  auto reply = std::make_shared<Reply>();
  HTTPTransfer::Handlers h;
  h.response = [reply](const NSHTTPURLResponse& r) { reply->response = r; };
  h.data = [reply](std::string_view piece) { reply->body.append(piece); };
  // The queue is captured by reference and must outlive the transfer.
  h.done = [reply, &queue, handler = std::move(handler)](const std::optional<NSError>& error) {
    queue.addOperationWithBlock([reply, handler, error] {
      if (!handler) return;
      if (error) {
        handler(std::nullopt, std::nullopt, error);
      } else {
        handler(reply->response, std::move(reply->body), std::nullopt);
      }
    });
  };
  HTTPTransfer::start(request, HTTPTransfer::Redirects::kFollow, std::move(h));
}

std::optional<std::string> NSURLConnection::sendSynchronousRequest(
    const NSURLRequest& request, std::optional<NSHTTPURLResponse>* response,
    std::optional<NSError>* error) {
  struct Wait {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<NSHTTPURLResponse> response;
    std::string body;
    std::optional<NSError> error;
  };
  // Shared rather than on the stack, since the handlers may still hold it after the waiting caller
  // has returned.
  auto w = std::make_shared<Wait>();
  auto end = [w](std::optional<NSError> e) {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->error = std::move(e);
    w->done = true;
    w->cv.notify_all();
  };
  HTTPTransfer::Handlers h;
  h.response = [w](const NSHTTPURLResponse& r) {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->response = r;
  };
  h.data = [w](std::string_view piece) {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->body.append(piece);
  };
  h.done = end;
  // An abandoned transfer must also end the wait, or the caller would stay blocked; it reports a
  // cancelled error.
  h.abandoned = [end] { end(NSError::urlError(NSURLErrorCancelled)); };
  HTTPTransfer::start(request, HTTPTransfer::Redirects::kFollow, std::move(h));

  std::unique_lock<std::mutex> lock(w->mutex);
  // The predicate covers spurious wake-ups and a transfer that ended before the wait began.
  w->cv.wait(lock, [&] { return w->done; });
  if (error) *error = w->error;
  // On failure a partly received body is dropped and the caller's response is cleared, so no stale
  // value remains in it.
  if (w->error) {
    if (response) response->reset();
    return std::nullopt;
  }
  if (response) *response = w->response;
  return std::move(w->body);
}

std::optional<std::string> dataWithContentsOfURL(const std::string& url) {
  // The error is discarded, so failure shows only as an empty optional; a successful empty reply
  // is an empty string.
  return NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(url), nullptr,
                                                 nullptr);
}

}  // namespace platform
