/*
 * Opens URLs through the system's default handler, asynchronously. Under automation it records
 * them instead and settles at once.
 */
#include "shell/gtk_backend.hpp"

namespace corvane::shell {

namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  // Takes back ownership of the Done allocated in open_url, so it is deleted after being called on
  // either path.
  std::unique_ptr<ShellHost::Done> done(static_cast<ShellHost::Done*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error) != FALSE) {
    (*done)({});
    return;
  }
  // The message is copied before g_clear_error frees the error.
  std::string text = error != nullptr ? error->message : "the system could not open the URL";
  g_clear_error(&error);
  (*done)(std::unexpected(std::move(text)));
}

}  // namespace

void ApplicationBackend::open_url(const std::string& url, Done done) {
  if (automation) {
    // Under WebDriver nothing is launched; the test reads what would have been opened.
    recorded_urls_.push_back(url);
    done({});
    return;
  }
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched,
                                          new Done(std::move(done)));
}

std::optional<std::vector<std::string>> ApplicationBackend::recorded_urls() const {
  if (!automation) return std::nullopt;
  return recorded_urls_;
}

}  // namespace corvane::shell
