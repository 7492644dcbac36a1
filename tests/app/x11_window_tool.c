/* Test helper: finds a top-level window by title and sends it what a window manager or the user
 * would.
 *   x11-window-tool find PID         prints "ID TITLE" for each mapped top-level window of the
 *                                    process (by _NET_WM_PID); exits 1 when there is none
 *   x11-window-tool close ID         asks the window to close (WM_DELETE_WINDOW)
 *   x11-window-tool ctrl-key ID KEY  focuses the window and types Ctrl+KEY through XTest
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads the _NET_WM_PID property; returns -1 when it is missing, of another type, or not exactly
   one 32-bit item. */
static long window_pid(Display* display, Window window) {
  Atom type;
  int format;
  unsigned long items = 0, after = 0;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data != NULL) {
    /* Xlib hands format-32 properties back as an array of long, whatever their size on the wire. */
    if (items == 1 && format == 32) pid = (long)*(unsigned long*)data;
    XFree(data);
  }
  return pid;
}

/* Checks only direct children of the root that are viewable; returns 0 when at least one window of
   the process was printed, and 1 otherwise. */
static int find(Display* display, long pid) {
  Window root = DefaultRootWindow(display);
  Window parent;
  Window* children = NULL;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 1;
  int status = 1;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    XTextProperty title;
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable && window_pid(display, children[i]) == pid) {
      title.value = NULL;
      /* A window without a name is printed with an empty title. */
      if (!XGetWMName(display, children[i], &title)) title.value = NULL;
      printf("0x%lx %s\n", children[i], title.value != NULL ? (const char*)title.value : "");
      if (title.value != NULL) XFree(title.value);
      status = 0;
    }
  }
  if (children != NULL) XFree(children);
  return status;
}

static int close_window(Display* display, Window window) {
  XEvent event;
  memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  /* This follows the WM_PROTOCOLS convention: data.l[0] names the protocol and data.l[1] carries
     the timestamp. The event goes straight to the window, so no event mask is needed. */
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

static int ctrl_key(Display* display, Window window, const char* key) {
  KeySym symbol = XStringToKeysym(key);
  /* An unknown key name gives status 2, the same as a usage error. */
  if (symbol == NoSymbol) return 2;
  /* Focus comes first so that the synthetic key events reach this window. */
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  KeyCode code = XKeysymToKeycode(display, symbol);
  /* The order is press Control, press and release the key, then release Control, so that the key
     arrives with Control held. */
  XTestFakeKeyEvent(display, control, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XTestFakeKeyEvent(display, control, False, CurrentTime);
  XSync(display, False);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s find TITLE | close ID | ctrl-key ID KEY\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "cannot open display\n");
    return 2;
  }
  /* Status 2 stays for an unknown command, or for ctrl-key without its KEY argument. */
  int status = 2;
  if (strcmp(argv[1], "find") == 0) {
    status = find(display, strtol(argv[2], NULL, 10));
  } else if (strcmp(argv[1], "close") == 0) {
    /* Base 0 accepts the "0x..." form that find prints. */
    status = close_window(display, (Window)strtoul(argv[2], NULL, 0));
  } else if (strcmp(argv[1], "ctrl-key") == 0 && argc == 4) {
    status = ctrl_key(display, (Window)strtoul(argv[2], NULL, 0), argv[3]);
  }
  XCloseDisplay(display);
  return status;
}
