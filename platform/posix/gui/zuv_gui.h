/* The C interface of libzuvgui.so, the window library that the platform layer loads at
 * run time, so that nothing else in the process depends on the windowing system.
 * Geometry and font sizes are in pixels; texts are UTF-8. All calls come from one thread
 * at a time, and a call that shows a window returns when that window is closed. */
#ifndef ZUV_GUI_H
#define ZUV_GUI_H

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the structures below change, so an older library is not used. */
#define ZUV_GUI_INTERFACE_VERSION 1

enum zuv_gui_item_kind { ZUV_GUI_LABEL = 0, ZUV_GUI_LINK = 1, ZUV_GUI_TEXT_BOX = 2, ZUV_GUI_BUTTON = 3 };

#define ZUV_GUI_DEFAULT_COLOUR (-1) /* colour field: the toolkit's text colour */

struct zuv_gui_item {
  int kind; /* enum zuv_gui_item_kind */
  int left, top, width, height;
  const char* text;
  const char* font_name; /* "" : the toolkit's default face */
  int font_pixels;       /* 0 : the default size */
  int underline;         /* 0 or 1 */
  int centred;           /* 0 or 1 */
  long colour;           /* 0xRRGGBB or ZUV_GUI_DEFAULT_COLOUR */
  const char* target;    /* links: handed to link_clicked */
};

typedef void (*zuv_gui_link_handler)(const char* target, void* context);

struct zuv_gui_form {
  const char* caption;
  int client_width, client_height;
  const struct zuv_gui_item* items;
  int item_count;
  zuv_gui_link_handler link_clicked; /* called for a click on a link; the form stays open */
  void* link_context;
};

#ifdef ZUV_GUI_BUILDING
#define ZUV_GUI_API __attribute__((visibility("default")))
#else
#define ZUV_GUI_API
#endif

/* ZUV_GUI_INTERFACE_VERSION of the library. */
ZUV_GUI_API int zuv_gui_interface_version(void);
/* 1 when the display is open or could be opened now, 0 when there is none. */
ZUV_GUI_API int zuv_gui_open_display(void);
/* Shows the form modally, centred on the screen; returns when a button or the close box
 * closes it. The window is destroyed before the call returns. */
ZUV_GUI_API void zuv_gui_show_form(const struct zuv_gui_form* form);
/* A modal box with text, an OK button and caption as its title, without an icon. */
ZUV_GUI_API void zuv_gui_message_box(const char* caption, const char* text);

typedef int (*zuv_gui_interface_version_fn)(void);
typedef int (*zuv_gui_open_display_fn)(void);
typedef void (*zuv_gui_show_form_fn)(const struct zuv_gui_form* form);
typedef void (*zuv_gui_message_box_fn)(const char* caption, const char* text);

#ifdef __cplusplus
}
#endif

#endif
