#include "shell/page_scripts.hpp"

namespace corvane::shell {

std::string bridge_script() {
  // The native side answers every message with {ok, value} or {ok, error}, so a rejection
  // carries exactly the error value. A failure of the channel itself arrives as an Error, whose
  // message is passed on as the bare text.
  return R"JS((function () {
  'use strict';
  if (window.__CORVANE__) return;
  const channel = window.webkit.messageHandlers.corvane;
  function invoke(command, args) {
    let sent;
    try {
      sent = channel.postMessage({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(error instanceof Error ? error.message : error);
    }
    return sent.then(
      (answer) => (answer && answer.ok ? answer.value : Promise.reject(answer ? answer.error : null)),
      (error) => Promise.reject(error instanceof Error ? error.message : error));
  }
  window.__CORVANE__ = { invoke };
})();
)JS";
}

std::string opener_script(bool intercept_links) {
  std::string script = R"JS((function () {
  'use strict';
  const bridge = window.__CORVANE__;
  if (!bridge) return;
  bridge.openUrl = (url) => {
    // The scope is checked on the parsed URL, so " https://x" counts as the https URL it is.
    let href = String(url);
    try {
      href = new URL(href).href;
    } catch {}
    return bridge.invoke('shell:opener.open-url', { url: href }).then(() => undefined);
  };
)JS";
  if (intercept_links) {
    // Only clicks that would open a new window, so ordinary in-page navigation is untouched.
    script += R"JS(  const SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find(
      (node) => node instanceof Node && node.nodeName.toUpperCase() === 'A');
    if (!anchor || !anchor.href) return;
    if (!(anchor.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch (error) {
      return;
    }
    if (!SCHEMES.includes(url.protocol)) return;
    event.preventDefault();
    bridge.openUrl(url.href).catch((error) => console.error(error));
  });
)JS";
  }
  script += "})();\n";
  return script;
}

}  // namespace corvane::shell
