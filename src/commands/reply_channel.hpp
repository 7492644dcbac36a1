#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace corvane::commands {

using Json = nlohmann::ordered_json;

// How a call settles: resolved with a JSON value, or rejected with one.
enum class Settlement { resolved, rejected };

// The one-shot way back to the page's pending call. The window layer supplies the sink; the sink
// is responsible for getting the answer onto the window's own thread. Copies share one state, so
// whichever copy answers first wins and every later answer is dropped.
class ReplyChannel {
 public:
  using Sink = std::function<void(Settlement, const Json&)>;

  explicit ReplyChannel(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(const Json& value) const { answer(Settlement::resolved, value); }
  void reject(const Json& value) const { answer(Settlement::rejected, value); }

  [[nodiscard]] bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };

  void answer(Settlement settlement, const Json& value) const {
    if (state_->answered.exchange(true)) return;
    Sink sink = std::move(state_->sink);
    if (sink) sink(settlement, value);
  }

  std::shared_ptr<State> state_;
};

}  // namespace corvane::commands
