// Bench builds only (CORVANE_REPORT_PAGE_LOAD): prints "DOMContentLoaded <CLOCK_MONOTONIC ns>" on
// standard output when the page's DOMContentLoaded fires, so bench/shell can time the start-up.
#include <cstdio>
#include <ctime>

#include "shell/gtk_backend.hpp"

namespace corvane::shell {

namespace {

void on_loaded(WebKitUserContentManager*, JSCValue*, gpointer) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("DOMContentLoaded %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

}  // namespace

void install_load_report(ApplicationBackend& backend) {
  WebKitUserContentManager* manager = backend.content_manager.get();
  webkit_user_content_manager_register_script_message_handler(manager, "corvaneLoadReport");
  g_signal_connect(manager, "script-message-received::corvaneLoadReport", G_CALLBACK(on_loaded),
                   nullptr);
  WebKitUserScript* script = webkit_user_script_new(
      "document.addEventListener('DOMContentLoaded', () => "
      "window.webkit.messageHandlers.corvaneLoadReport.postMessage(0));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace corvane::shell
