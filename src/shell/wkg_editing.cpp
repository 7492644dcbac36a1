#include "shell/gtk_backend.hpp"

namespace corvane::shell {

namespace {

// WebKitGTK binds copy, cut, paste and select-all itself but leaves undo and redo to the
// application's menu; with no menu, the page gets them here. A page that handles the key itself
// (preventDefault) keeps it.
constexpr const char* EDITING_SHORTCUTS = R"JS((function () {
  'use strict';
  window.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || !event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    let command = null;
    if (key === 'z') command = event.shiftKey ? 'redo' : 'undo';
    else if (key === 'y' && !event.shiftKey) command = 'redo';
    if (command !== null && document.execCommand(command)) event.preventDefault();
  });
})();
)JS";

}  // namespace

void install_editing_shortcuts(ApplicationBackend& backend) {
  WebKitUserScript* script =
      webkit_user_script_new(EDITING_SHORTCUTS, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(backend.content_manager.get(), script);
  webkit_user_script_unref(script);
}

}  // namespace corvane::shell
