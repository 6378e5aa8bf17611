/* Test support: acts on the tovalen window as the window system and a file manager would,
 * through plain X11 requests, so that window tests go through GTK's own handling.
 *
 *   x_window_tool wait  TITLE MS           prints the window's id once it is mapped
 *   x_window_tool hints TITLE              prints the minimum size the window asks for
 *   x_window_tool icon  TITLE              prints the window's first _NET_WM_ICON image: its width
 *                                          and height, then one row per line of ARGB in hex
 *   x_window_tool close TITLE              asks the window to close (WM_DELETE_WINDOW)
 *   x_window_tool drop  TITLE X Y PATH...  drags the files from a source of its own and drops
 *                                          them at (X, Y) of the window (XDND version 5)
 * Exits 0 on success, 1 with a message on standard error otherwise.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

/* The one display connection, opened in main and used by every helper. */
static Display* dpy;

/* Wall-clock milliseconds, used only to measure timeouts. */
static long now_ms(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return tv.tv_sec * 1000L + tv.tv_usec / 1000;
}

/* Reads _NET_WM_NAME as UTF8_STRING, up to 4096 32-bit units; a window without the property counts
   as not matching. */
static int title_is(Window w, const char* title) {
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  int same = 0;
  if (XGetWindowProperty(dpy, w, net_name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data != NULL) {
    same = strcmp((const char*)data, title) == 0;
    XFree(data);
  }
  return same;
}

/* Looks only at the root's direct children that are viewable, and the first match in stacking
   order wins. */
static Window find_window(Window root, const char* title) {
  Window parent, *children = NULL;
  unsigned int n = 0;
  Window found = None;
  /* XQueryTree writes the root it reports back into root; children must be freed with XFree. */
  if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return None;
  for (unsigned int i = 0; i < n && found == None; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && title_is(children[i], title)) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

/* Searches every 50 ms until the window appears or the time is up, then returns None. */
static Window wait_window(const char* title, long ms) {
  long end = now_ms() + ms;
  for (;;) {
    Window w = find_window(DefaultRootWindow(dpy), title);
    if (w != None || now_ms() > end) return w;
    usleep(50000);
  }
}

/* A format-32 client message carrying five longs; with an empty event mask, XSendEvent delivers it
   to the client that created the window. It is flushed at once because the tool may exit right
   after sending. */
static void send_client_message(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, to, False, NoEventMask, &e);
  XFlush(dpy);
}

static char* uri_list(int count, char** paths) {
  size_t size = 1;
  for (int i = 0; i < count; ++i) size += 8 + 3 * strlen(paths[i]) + 2;
  char* list = malloc(size);
  char* out = list;
  for (int i = 0; i < count; ++i) {
    out += sprintf(out, "file://");
    for (const unsigned char* p = (const unsigned char*)paths[i]; *p; ++p) {
      /* *p is never zero inside the loop, so strchr cannot match the terminator of the set. */
      if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || strchr("/-_.~", *p)) {
        *out++ = (char)*p;
      } else {
        out += sprintf(out, "%%%02X", *p);
      }
    }
    out += sprintf(out, "\r\n");
  }
  *out = '\0';
  return list;
}

/* Answers the target's requests for the dropped data. */
static void answer_selection_request(XSelectionRequestEvent* r, Atom uri_type, const char* list) {
  XEvent reply;
  memset(&reply, 0, sizeof reply);
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r->requestor;
  reply.xselection.selection = r->selection;
  reply.xselection.target = r->target;
  reply.xselection.time = r->time;
  reply.xselection.property = None;
  /* Only text/uri-list into a named property is served; any other request gets SelectionNotify
     with property None, which tells the requestor there is no data. */
  if (r->target == uri_type && r->property != None) {
    XChangeProperty(dpy, r->requestor, r->property, uri_type, 8, PropModeReplace, (const unsigned char*)list,
                    (int)strlen(list));
    reply.xselection.property = r->property;
  }
  XSendEvent(dpy, r->requestor, False, NoEventMask, &reply);
  XFlush(dpy);
}

/* Waits for a client message of `type` to the source, answering data requests meanwhile. */
static int wait_message(Window source, Atom type, Atom uri_type, const char* list, XEvent* got) {
  /* Gives the window ten seconds. Selection requests are answered while waiting because the target
     may fetch the data before it sends the expected message; any other event is discarded. */
  long end = now_ms() + 10000;
  while (now_ms() < end) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == SelectionRequest) answer_selection_request(&e.xselectionrequest, uri_type, list);
      if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == type) {
        *got = e;
        return 1;
      }
    }
    usleep(10000);
  }
  return 0;
}

static int drop(Window target, int x, int y, int count, char** paths) {
  Atom aware = XInternAtom(dpy, "XdndAware", False), enter = XInternAtom(dpy, "XdndEnter", False),
       position = XInternAtom(dpy, "XdndPosition", False), status = XInternAtom(dpy, "XdndStatus", False),
       drop_atom = XInternAtom(dpy, "XdndDrop", False), finished = XInternAtom(dpy, "XdndFinished", False),
       selection = XInternAtom(dpy, "XdndSelection", False), copy = XInternAtom(dpy, "XdndActionCopy", False),
       uri_type = XInternAtom(dpy, "text/uri-list", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  /* Any XdndAware value counts; its version is not compared with the 5 announced below. */
  if (XGetWindowProperty(dpy, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &n, &after, &data) !=
          Success || data == NULL) {
    fprintf(stderr, "x_window_tool: the window takes no drops (no XdndAware)\n");
    return 1;
  }
  XFree(data);
  /* An unmapped 1x1 window acts as the drag source: it owns XdndSelection and receives the
     target's replies. */
  Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, selection, source, CurrentTime);
  char* list = uri_list(count, paths);
  int root_x, root_y;
  Window child;
  /* XdndPosition carries root coordinates, so the window-relative X, Y are translated first. */
  XTranslateCoordinates(dpy, target, DefaultRootWindow(dpy), x, y, &root_x, &root_y, &child);

  XEvent got;
  /* The top byte of data.l[1] is the protocol version 5. With the more-types bit clear, the single
     offered type text/uri-list travels in l[2]. */
  send_client_message(target, enter, (long)source, 5L << 24, (long)uri_type, None, None);
  int ok = 1;
  /* The second position is one pixel further right and down, packed as x << 16 | y. Each position
     must be answered with XdndStatus, and only the last reply is checked. */
  for (int step = 0; step < 2 && ok; ++step) {  /* two positions: an enter, then an over */
    send_client_message(target, position, (long)source, 0, ((long)(root_x + step) << 16) | (root_y + step), CurrentTime,
                        (long)copy);
    ok = wait_message(source, status, uri_type, list, &got);
  }
  if (!ok) {
    fprintf(stderr, "x_window_tool: no XdndStatus from the window\n");
    return 1;
  }
  /* Bit 0 of data.l[1] in XdndStatus says whether the target would accept the drop. */
  if ((got.xclient.data.l[1] & 1) == 0) {
    fprintf(stderr, "x_window_tool: the window refused the drop\n");
    return 1;
  }
  /* During the wait for XdndFinished the target normally fetches the list, and wait_message serves
     that request. */
  send_client_message(target, drop_atom, (long)source, 0, CurrentTime, 0, 0);
  if (!wait_message(source, finished, uri_type, list, &got)) {
    fprintf(stderr, "x_window_tool: no XdndFinished from the window\n");
    return 1;
  }
  free(list);
  return 0;
}

/* _NET_WM_ICON holds width, height and width*height ARGB values, possibly followed by more images;
   only the first is printed, reading up to 1<<20 values. */
static int print_icon(Window w) {
  Atom net_icon = XInternAtom(dpy, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  if (XGetWindowProperty(dpy, w, net_icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          Success || data == NULL || format != 32 || count < 2) {
    fprintf(stderr, "x_window_tool: the window has no _NET_WM_ICON\n");
    if (data) XFree(data);
    return 1;
  }
  /* Format 32 properties come back as longs, one CARDINAL in each. */
  const unsigned long* values = (const unsigned long*)data;
  unsigned long width = values[0], height = values[1];
  /* For example, a 16x16 icon needs at least 2 + 256 values. */
  if (count < 2 + width * height) {
    fprintf(stderr, "x_window_tool: _NET_WM_ICON is cut short\n");
    XFree(data);
    return 1;
  }
  printf("%lu %lu\n", width, height);
  for (unsigned long y = 0; y < height; ++y) {
    /* The mask keeps the low 32 bits, because each value arrives in an unsigned long that may be
       wider. */
    for (unsigned long x = 0; x < width; ++x) printf("%s%08lx", x ? " " : "", values[2 + y * width + x] & 0xffffffffUL);
    printf("\n");
  }
  XFree(data);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: x_window_tool wait|hints|icon|close|drop TITLE ...\n");
    return 1;
  }
  dpy = XOpenDisplay(NULL);
  if (dpy == NULL) {
    fprintf(stderr, "x_window_tool: cannot open the display\n");
    return 1;
  }
  const char* command = argv[1];
  const char* title = argv[2];
  /* Every command first waits for the window: argv[3] milliseconds for wait, ten seconds
     otherwise. */
  Window w = wait_window(title, strcmp(command, "wait") == 0 && argc > 3 ? atol(argv[3]) : 10000);
  if (w == None) {
    fprintf(stderr, "x_window_tool: no window titled %s\n", title);
    return 1;
  }
  if (strcmp(command, "wait") == 0) {
    printf("%lu\n", (unsigned long)w);
    return 0;
  }
  if (strcmp(command, "hints") == 0) {
    XSizeHints hints;
    long supplied = 0;
    /* Without PMinSize set, the min fields carry no requested size. */
    if (!XGetWMNormalHints(dpy, w, &hints, &supplied) || !(hints.flags & PMinSize)) {
      fprintf(stderr, "x_window_tool: the window gives no minimum size\n");
      return 1;
    }
    printf("%d %d\n", hints.min_width, hints.min_height);
    return 0;
  }
  if (strcmp(command, "icon") == 0) return print_icon(w);
  if (strcmp(command, "close") == 0) {
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False), del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    /* WM_PROTOCOLS naming WM_DELETE_WINDOW, as a window manager sends on a close request; the tool
       does not wait for the window to go. */
    send_client_message(w, protocols, (long)del, CurrentTime, 0, 0, 0);
    return 0;
  }
  /* drop needs at least one path after X and Y; with fewer arguments it falls through to the
     unknown-command error. */
  if (strcmp(command, "drop") == 0 && argc >= 6) return drop(w, atoi(argv[3]), atoi(argv[4]), argc - 5, argv + 5);
  fprintf(stderr, "x_window_tool: unknown command %s\n", command);
  return 1;
}
