#include <jsc/jsc.h>

#include <nlohmann/json.hpp>

#include "shell/gtk_backend.hpp"
#include "shell/page_scripts.hpp"

namespace corvane::shell {

namespace {

// A pending reply of the page, waiting for its answer. Both references are taken and dropped on
// the main thread only.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* js_context;
  std::string message;
};

gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  const GObjectPtr<JSCValue> value(
      jsc_value_new_from_json(pending->js_context, pending->message.c_str()));
  if (value) {
    webkit_script_message_reply_return_value(pending->reply, value.get());
  } else {
    webkit_script_message_reply_return_error_message(pending->reply, "unreadable reply");
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->js_context);
  return G_SOURCE_REMOVE;
}

// The reply channel's sink: may run on any thread, so it only hands the answer to the main loop.
// A call that is never answered (abandoned at exit) keeps its two references; that is harmless.
commands::ReplyChannel reply_channel(WebKitScriptMessageReply* reply, JSCContext* js_context) {
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   static_cast<JSCContext*>(g_object_ref(js_context)),
                                   {}};
  return commands::ReplyChannel(
      [pending](commands::Settlement settlement, const commands::Json& value) {
        pending->message = reply_message(settlement, value);
        g_idle_add(deliver_reply, pending);
      });
}

std::string property_text(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  // Through JSON, so that a name holding a NUL character arrives whole and is not cut short.
  char* json = jsc_value_to_json(value.get(), 0);
  const std::string text = json == nullptr ? std::string() : std::string(json);
  g_free(json);
  const auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return parsed.is_string() ? parsed.get<std::string>() : std::string();
}

std::string property_json(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value) return {};
  char* json = jsc_value_to_json(value.get(), 0);
  std::string result = json == nullptr ? std::string() : std::string(json);
  g_free(json);
  return result;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& backend = *static_cast<ApplicationBackend*>(data);
  if (!jsc_value_is_object(message)) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
    return TRUE;
  }
  backend.bridge->deliver({backend.window_settings->label, property_text(message, "command"),
                           property_json(message, "args"),
                           reply_channel(reply, jsc_value_get_context(message))});
  return TRUE;
}

void add_script(WebKitUserContentManager* manager, const std::string& source) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_bridge(ApplicationBackend& backend) {
  WebKitUserContentManager* manager = backend.content_manager.get();
  const std::string channel(BRIDGE_CHANNEL);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, channel.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), &backend);
  for (const auto& script : backend.context.page_scripts) add_script(manager, script);
}

}  // namespace corvane::shell
