// The window backend: GTK 3 dialogs built from the templates, WebKitGTK views.
#include "platform/PUI.h"
#include "platform/PWebView.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>

namespace {

class GtkUI;

class GtkDialog : public PDialog {
public:
  GtkDialog(PUI &ui, const PDialogTemplate &tmpl, PDialog *owner, PDialogProc proc)
      : PDialog(ui, tmpl, owner, std::move(proc)) {}
  ~GtkDialog() override {
    if (window)
      gtk_widget_destroy(window);
  }

  GtkWidget *window = nullptr;
  GtkWidget *fixed = nullptr;
  std::map<int, GtkWidget *> widgets;
  bool quiet = false;  // set while we change widgets ourselves

  void Build();
  void ShowAll();

protected:
  void ControlChanged(int id) override {
    auto it = widgets.find(id);
    if (it == widgets.end())
      return;
    quiet = true;
    gtk_widget_set_sensitive(it->second, Enabled(id));
    gtk_widget_set_visible(it->second, Visible(id));
    if (GTK_IS_CHECK_BUTTON(it->second)) {
      int state = Check(id);
      gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(it->second), state == kIndeterminate);
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(it->second), state == kChecked);
    }
    quiet = false;
  }
  void CaptionChanged() override {
    if (window)
      gtk_window_set_title(GTK_WINDOW(window), Text().c_str());
  }
  void Moved() override {
    if (window) {
      PRect r = WindowRect();
      gtk_window_move(GTK_WINDOW(window), r.left, r.top);
    }
  }
};

struct ClickData {
  GtkDialog *dialog;
  int id;
};

void OnClicked(GtkWidget *widget, gpointer data) {
  auto *click = static_cast<ClickData *>(data);
  GtkDialog *dialog = click->dialog;
  if (dialog->quiet || dialog->Ended())
    return;
  if (GTK_IS_CHECK_BUTTON(widget)) {
    gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(widget), FALSE);
    bool on = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
    // Mirrors the widget's new state without echoing it back.
    dialog->quiet = true;
    dialog->SetCheck(click->id, on ? kChecked : kUnchecked);
    dialog->quiet = false;
  }
  dialog->Send(PMessage::Command, click->id);
}

gboolean OnDelete(GtkWidget *, GdkEvent *, gpointer data) {
  auto *dialog = static_cast<GtkDialog *>(data);
  if (!dialog->Ended())
    dialog->Send(PMessage::Close);
  return TRUE;
}

gboolean OnKey(GtkWidget *, GdkEventKey *event, gpointer data) {
  auto *dialog = static_cast<GtkDialog *>(data);
  if (event->keyval == GDK_KEY_Escape) {
    if (!dialog->Ended())
      dialog->Send(PMessage::Command, kIdCancel);
    return TRUE;
  }
  return FALSE;
}

gboolean DrawBlack(GtkWidget *, cairo_t *cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

void FreeClick(gpointer data, GClosure *) { delete static_cast<ClickData *>(data); }

void GtkDialog::Build() {
  const PDialogTemplate &tmpl = Template();
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow *win = GTK_WINDOW(window);
  gtk_window_set_title(win, Text().c_str());
  gtk_window_set_resizable(win, FALSE);
  PSize client = ClientSize();
  GtkWidget *body = gtk_event_box_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(body), "velbrook-client");
  if (tmpl.style == PDialogStyle::PopupThinBorder) {
    gtk_window_set_decorated(win, FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "velbrook-popup");
    gtk_widget_set_margin_start(body, 1);
    gtk_widget_set_margin_end(body, 1);
    gtk_widget_set_margin_top(body, 1);
    gtk_widget_set_margin_bottom(body, 1);
  } else {
    gtk_window_set_deletable(win, FALSE);
  }
  if (auto *owner = dynamic_cast<GtkDialog *>(Owner()); owner && owner->window) {
    gtk_window_set_transient_for(win, GTK_WINDOW(owner->window));
    gtk_window_set_modal(win, TRUE);
  }
  fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, client.cx, client.cy);
  gtk_container_add(GTK_CONTAINER(body), fixed);
  gtk_container_add(GTK_CONTAINER(window), body);

  for (auto &c : tmpl.controls) {
    GtkWidget *w = nullptr;
    switch (c.kind) {
    case PControlKind::PushButton:
    case PControlKind::DefPushButton:
      w = gtk_button_new_with_label(c.text.c_str());
      break;
    case PControlKind::CheckBox:
      w = gtk_check_button_new_with_label(c.text.c_str());
      break;
    case PControlKind::BlackRect:
      w = gtk_drawing_area_new();
      g_signal_connect(w, "draw", G_CALLBACK(DrawBlack), nullptr);
      break;
    case PControlKind::GroupBox:
      w = gtk_frame_new(c.text.empty() ? nullptr : c.text.c_str());
      break;
    }
    PRect r{DialogToPixelsX(c.x), DialogToPixelsY(c.y), 0, 0};
    gtk_widget_set_size_request(w, DialogToPixelsX(c.cx), DialogToPixelsY(c.cy));
    gtk_fixed_put(GTK_FIXED(fixed), w, r.left, r.top);
    if (GTK_IS_BUTTON(w))
      g_signal_connect_data(w, "clicked", G_CALLBACK(OnClicked), new ClickData{this, c.id}, FreeClick,
                            GConnectFlags(0));
    if (c.kind == PControlKind::DefPushButton) {
      gtk_widget_set_can_default(w, TRUE);
      gtk_window_set_default(win, w);
    }
    if (c.id != kNoControlId)
      widgets[c.id] = w;
    gtk_widget_set_sensitive(w, c.enabled);
  }
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), this);
}

void GtkDialog::ShowAll() {
  gtk_widget_show(fixed);
  gtk_widget_show(gtk_widget_get_parent(fixed));
  GList *children = gtk_container_get_children(GTK_CONTAINER(fixed));
  for (GList *l = children; l; l = l->next) {
    GtkWidget *w = GTK_WIDGET(l->data);
    bool visible = true;
    for (auto &[id, widget] : widgets)
      if (widget == w)
        visible = Visible(id);
    if (GTK_IS_FRAME(w) || GTK_IS_BUTTON(w))
      gtk_widget_show_all(w);
    gtk_widget_set_visible(w, visible);
  }
  g_list_free(children);
  gtk_widget_show(window);
}

class GtkWebView : public PWebView {
public:
  GtkWebView(int controlId, GtkWidget *fixed, PRect control, WebKitWebContext *context)
      : PWebView(controlId), fixed_(GTK_FIXED(fixed)), control_(control) {
    GtkWidget *w = context ? webkit_web_view_new_with_context(context) : webkit_web_view_new();
    view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(w));
    gtk_fixed_put(fixed_, w, control.left, control.top);
    gtk_widget_set_size_request(w, 0, 0);
    gtk_widget_show(w);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  }
  ~GtkWebView() override { DoClose(); }

protected:
  void DoSetBounds(const PRect &b) override {
    if (!view_)
      return;
    GtkWidget *w = GTK_WIDGET(view_);
    if (gtk_widget_get_parent(w) == GTK_WIDGET(fixed_))
      gtk_fixed_move(fixed_, w, control_.left + b.left, control_.top + b.top);
    gtk_widget_set_size_request(w, b.Width(), b.Height());
  }
  void DoNavigate(const std::string &address) override {
    showingOffline_ = false;
    if (view_)
      webkit_web_view_load_uri(view_, address.c_str());
  }
  void DoClose() override {
    if (!view_)
      return;
    g_signal_handlers_disconnect_by_data(view_, this);
    webkit_web_view_stop_loading(view_);
    if (gtk_widget_get_parent(GTK_WIDGET(view_)))
      gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    view_ = nullptr;
  }

private:
  // A page that cannot be reached shows the offline page instead of WebKit's
  // own error text; a load stopped on purpose is left alone.
  static gboolean OnLoadFailed(WebKitWebView *view, WebKitLoadEvent, gchar *uri, GError *error, gpointer data) {
    auto *self = static_cast<GtkWebView *>(data);
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        self->OfflineHtml().empty() || self->showingOffline_)
      return FALSE;
    self->showingOffline_ = true;
    gchar *base = self->OfflineBase().empty() ? nullptr
                                              : g_filename_to_uri(self->OfflineBase().c_str(), nullptr, nullptr);
    std::string baseUri = base ? std::string(base) + "/" : std::string();
    g_free(base);
    webkit_web_view_load_alternate_html(view, self->OfflineHtml().c_str(), uri,
                                        baseUri.empty() ? nullptr : baseUri.c_str());
    return TRUE;
  }

  WebKitWebView *view_ = nullptr;
  bool showingOffline_ = false;
  GtkFixed *fixed_;
  PRect control_;
};

class GtkUI : public PUI {
public:
  const char *Name() const override { return "gtk"; }

  bool Init() override {
    if (!gtk_init_check(nullptr, nullptr))
      return false;
    GtkCssProvider *css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css,
                                    ".velbrook-popup { background-color: #707070; }\n"
                                    ".velbrook-client { background-color: @theme_bg_color; }\n"
                                    ".velbrook-client button { padding: 0 2px; min-height: 0; }\n"
                                    ".velbrook-client checkbutton { padding: 0; min-height: 0; }\n",
                                    -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    ready_ = true;
    return true;
  }

  void Shutdown() override {
    if (!ready_)
      return;
    // Lets the web processes hear that their views are gone.
    while (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
  }

  void BeginWebViews() override {
    if (ready_ && !context_)
      context_ = webkit_web_context_new_ephemeral();
  }
  void EndWebViews() override {
    if (context_) {
      g_object_unref(context_);
      context_ = nullptr;
    }
  }

  int RunModal(const PDialogTemplate &tmpl, PDialogProc proc, PDialog *owner) override {
    if (!ready_)
      return kDialogFailed;
    ApplyFont(tmpl);
    GtkDialog dialog(*this, tmpl, owner, std::move(proc));
    dialog.Build();
    std::intptr_t focus = dialog.Send(PMessage::InitDialog);
    if (dialog.Ended())
      return dialog.Result();
    if (focus)
      gtk_window_set_focus(GTK_WINDOW(dialog.window), gtk_window_get_default_widget(GTK_WINDOW(dialog.window)));
    else
      gtk_window_set_focus(GTK_WINDOW(dialog.window), nullptr);
    dialog.ShowAll();
    PRect r = dialog.WindowRect();
    gtk_window_move(GTK_WINDOW(dialog.window), r.left, r.top);
    while (!dialog.Ended())
      g_main_context_iteration(nullptr, TRUE);
    return dialog.Result();
  }

  std::shared_ptr<PWebView> CreateWebView(PDialog &dialog, int controlId) override {
    auto *gtkDialog = dynamic_cast<GtkDialog *>(&dialog);
    if (!gtkDialog || !gtkDialog->fixed)
      return nullptr;
    return std::make_shared<GtkWebView>(controlId, gtkDialog->fixed, dialog.ControlRect(controlId),
                                        context_);
  }

  PBaseUnits BaseUnits(const PDialogTemplate &tmpl) const override {
    PBaseUnits units;
    if (!ready_)
      return units;
    PangoContext *pc = gdk_pango_context_get();
    PangoLayout *layout = pango_layout_new(pc);
    PangoFontDescription *desc = FontOf(tmpl);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    if (w > 0 && h > 0)
      units = {(w / 26 + 1) / 2, h};
    pango_font_description_free(desc);
    g_object_unref(layout);
    g_object_unref(pc);
    return units;
  }

  PSize ScreenSize() const override {
    GdkDisplay *display = gdk_display_get_default();
    GdkMonitor *monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display)
      monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
      return PUI::ScreenSize();
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    return {geometry.width, geometry.height};
  }

  PSize FrameSize(const PDialogTemplate &tmpl) const override {
    // A title bar is the window manager's, outside the window we place.
    return tmpl.style == PDialogStyle::PopupThinBorder ? PSize{2, 2} : PSize{0, 0};
  }

private:
  static PangoFontDescription *FontOf(const PDialogTemplate &tmpl) {
    PangoFontDescription *desc = pango_font_description_new();
    pango_font_description_set_family(desc, (tmpl.fontName.empty() ? std::string("Sans")
                                                                    : tmpl.fontName + ",Sans").c_str());
    pango_font_description_set_size(desc, tmpl.fontPoints * PANGO_SCALE);
    return desc;
  }

  void ApplyFont(const PDialogTemplate &tmpl) {
    std::string family = tmpl.fontName.empty() ? "Sans" : tmpl.fontName;
    std::string rule = ".velbrook-client, .velbrook-client * { font-family: \"" + family +
                       "\", Sans; font-size: " + std::to_string(tmpl.fontPoints) + "pt; }";
    if (rule == fontRule_)
      return;
    fontRule_ = rule;
    GtkCssProvider *css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }

  bool ready_ = false;
  WebKitWebContext *context_ = nullptr;
  std::string fontRule_;
};

}  // namespace

std::unique_ptr<PUI> CreateGtkUI() { return std::make_unique<GtkUI>(); }
