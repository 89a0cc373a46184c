#include "BackgroundPrinterService.h"

#include <QEventLoop>
#include <QMetaObject>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

#include "Errors.h"

namespace tessary::qt {

// One thread for all calls, so the print library's per-thread state (its
// server name, its password callback) stays the same from call to call.
struct BackgroundPrinterService::Worker {
  explicit Worker(std::shared_ptr<IPrinterService> s) : service(std::move(s)) {}

  std::shared_ptr<IPrinterService> service;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stop = false;

  static void Run(const std::shared_ptr<Worker>& self) {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(self->mutex);
        self->wake.wait(lock, [&] { return self->stop || !self->jobs.empty(); });
        if (self->stop) return;
        job = std::move(self->jobs.front());
        self->jobs.pop_front();
      }
      job();
    }
  }
};

namespace {

// What one call brings back, shared by the worker and the waiting caller.
template <class Result>
struct Outcome {
  std::mutex mutex;
  bool done = false;
  std::optional<Result> value;
  std::exception_ptr failure;
  QEventLoop* waiting = nullptr;  // the caller's loop, while it runs
};

}  // namespace

BackgroundPrinterService::BackgroundPrinterService(std::shared_ptr<IPrinterService> service)
    : worker_(std::make_shared<Worker>(std::move(service))) {
  std::thread([worker = worker_] { Worker::Run(worker); }).detach();
}

BackgroundPrinterService::~BackgroundPrinterService() {
  const std::lock_guard lock(worker_->mutex);
  worker_->stop = true;
  worker_->wake.notify_one();
}

template <class Result>
Result BackgroundPrinterService::Call(std::function<Result(IPrinterService&)> call) {
  auto outcome = std::make_shared<Outcome<Result>>();
  {
    const std::lock_guard queued(worker_->mutex);
    // The job holds what it uses: the service, the call and its arguments.
    worker_->jobs.emplace_back([outcome, call = std::move(call), service = worker_->service] {
      std::optional<Result> value;
      std::exception_ptr failure;
      try {
        value.emplace(call(*service));
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(outcome->mutex);
      outcome->value = std::move(value);
      outcome->failure = std::move(failure);
      outcome->done = true;
      if (outcome->waiting)
        QMetaObject::invokeMethod(outcome->waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    worker_->wake.notify_one();
  }

  // Events are handled until the call has returned. When the program is told
  // to end, every event loop is left (and a new one returns at once): the
  // call is abandoned.
  QEventLoop loop;
  bool wait = false;
  {
    const std::lock_guard lock(outcome->mutex);
    if (!outcome->done) outcome->waiting = &loop;
    wait = !outcome->done;
  }
  if (wait) loop.exec();
  const std::lock_guard lock(outcome->mutex);
  // A quit the worker posted after this goes with the loop.
  outcome->waiting = nullptr;
  if (!outcome->done) throw CallAbandoned{};
  if (outcome->failure) std::rethrow_exception(outcome->failure);
  return std::move(*outcome->value);
}

std::vector<std::string> BackgroundPrinterService::ListPrinters() {
  return Call<std::vector<std::string>>([](IPrinterService& s) { return s.ListPrinters(); });
}

std::optional<std::string> BackgroundPrinterService::DefaultPrinter() {
  return Call<std::optional<std::string>>([](IPrinterService& s) { return s.DefaultPrinter(); });
}

void BackgroundPrinterService::SetDefaultPrinter(const std::string& name) {
  Call<std::monostate>([name](IPrinterService& s) {
    s.SetDefaultPrinter(name);
    return std::monostate{};
  });
}

}  // namespace tessary::qt
