/*
 * Builds the single toplevel window around the already created web view and carries out the
 * ShellHost queries and actions on it. create_window applies the window settings, the icon, the
 * Ctrl+Q accelerator and the destroy handler. After destroy the window pointer is null, so each
 * host method then returns an empty title or false, or does nothing.
 */
#include "shell/gtk_backend.hpp"

namespace corvane::shell {

namespace {

// Returning TRUE marks the key press as handled.
gboolean quit_from_shortcut(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
  static_cast<ApplicationBackend*>(data)->quit();
  return TRUE;
}

void set_icon(GtkWindow* window, const Icon& icon) {
  // Skips an icon whose pixel buffer does not hold exactly width × height × 4 bytes; for example,
  // 16×16 needs 1024.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  // The pixels are static data of the program: no copy, nothing to free.
  GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
  // The pixels are 8-bit RGBA with alpha and a row stride of width × 4. The pixbuf keeps its own
  // reference to the bytes, so ours is dropped right after.
  const GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(
      pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
  g_bytes_unref(pixels);
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

std::expected<void, std::string> create_window(ApplicationBackend& backend) {
  const WindowSettings& settings = *backend.window_settings;
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (widget == nullptr) return std::unexpected("cannot create the window");
  backend.window = widget;
  GtkWindow* window = GTK_WINDOW(widget);

  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, settings.size.width, settings.size.height);
  gtk_widget_set_size_request(GTK_WIDGET(backend.view), settings.size.width, settings.size.height);
  // Both hint flags are set, so the minimum and maximum sizes from the settings apply together.
  GdkGeometry limits{};
  limits.min_width = settings.min_size.width;
  limits.min_height = settings.min_size.height;
  limits.max_width = settings.max_size.width;
  limits.max_height = settings.max_size.height;
  gtk_window_set_geometry_hints(window, nullptr, &limits,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  gtk_window_set_resizable(window, settings.resizable ? TRUE : FALSE);
  set_icon(window, backend.context.icon);

  // Copy, cut, paste and select-all are WebKit's own key bindings, undo and redo come from a page
  // script (wkg_editing.cpp); Quit is ours.
  GtkAccelGroup* shortcuts = gtk_accel_group_new();
  gtk_accel_group_connect(shortcuts, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags{},
                          g_cclosure_new(G_CALLBACK(quit_from_shortcut), &backend, nullptr));
  gtk_window_add_accel_group(window, shortcuts);
  // The window holds a reference to the group once it is added; this drops the one from
  // gtk_accel_group_new.
  g_object_unref(shortcuts);

  // Clearing window on destroy keeps the host methods from using a destroyed widget, and closing
  // the window ends the application.
  g_signal_connect_swapped(widget, "destroy", G_CALLBACK(+[](ApplicationBackend* self) {
                             self->window = nullptr;
                             self->quit();
                           }),
                           &backend);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(backend.view));
  gtk_widget_show_all(widget);
  // Focus goes to the view so that key presses reach the page.
  gtk_widget_grab_focus(GTK_WIDGET(backend.view));
  return {};
}

std::string ApplicationBackend::shell_version() const {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

std::string ApplicationBackend::window_title() const {
  if (window == nullptr) return {};
  const char* title = gtk_window_get_title(GTK_WINDOW(window));
  return title == nullptr ? std::string() : std::string(title);
}

// Returns the view's allocation, which is the page area without the window's decorations.
Size ApplicationBackend::window_inner_size() const {
  if (view == nullptr) return {};
  return {gtk_widget_get_allocated_width(GTK_WIDGET(view)),
          gtk_widget_get_allocated_height(GTK_WIDGET(view))};
}

bool ApplicationBackend::window_resizable() const {
  return window != nullptr && gtk_window_get_resizable(GTK_WINDOW(window)) != FALSE;
}

void ApplicationBackend::set_window_size(Size size) {
  if (window != nullptr) gtk_window_resize(GTK_WINDOW(window), size.width, size.height);
}

void ApplicationBackend::close_window() {
  if (window != nullptr) gtk_window_close(GTK_WINDOW(window));
}

}  // namespace corvane::shell
