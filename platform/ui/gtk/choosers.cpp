/*
 * Shows message boxes, the file, colour, font, print and folder choosers, and popup menus with
 * GTK, each blocking its caller until answered. Every chooser and the popup menu first ask
 * Elsewhere, which lets the call go on when it is on the desktop's thread, repeats it there on a
 * copy of the request, or hands it to the host there was before. Answers travel back in the
 * request. Message boxes do no such routing: NewMessageBox stores its special answers on the
 * widget, and MessageBoxAnswer reads them to translate GTK's responses.
 */
#include "platform/ui/gtk/choosers.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/messagebox.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/host.h"
#include "platform/ui/gtk/menus.h"
#include "platform/ui/gtk/remote.h"
#include "platform/ui/menu.h"

namespace kvxgtk {

namespace {

// Builds the dialog without running it; the caller runs it, reads the answer and destroys it. The
// accepting button is the default response, so Enter can confirm the choice.
GtkWidget* FileChooser(const char* title, GtkFileChooserAction action, const char* accept)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title, TopWindow(), action, "_Cancel", GTK_RESPONSE_CANCEL, accept,
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    return dialog;
}

// Takes over a string that GLib allocated: copies it and frees the original, with null becoming an
// empty string. It must not be given text that a widget or GLib still owns.
std::string Taken(gchar* text)
{
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Whether a chooser asked for on the calling thread is shown elsewhere:
// false on the desktop's thread, which shows it itself; otherwise result
// holds the answer given on the desktop (another thread waits for it, the
// request copied there and back) or by the host there was before (while a
// library is being loaded, or when the desktop is seen blocked).
template <typename Request, typename Result, typename Local, typename Fallback>
bool Elsewhere(const char* what, Request& request, Result& result, Local local, Fallback fallback)
{
    // Tested before the thread, so a refusal sends calls on the desktop's own thread to the
    // earlier host too. That host works directly on the caller's request.
    if (const std::string why = WhyNoDialogNow(); !why.empty()) {
        TraceRefusal(why, std::string("the ") + what + " goes to the host there was before");
        result = fallback(request);
        return true;
    }
    if (OnDesktopThread()) return false;
    // Shared copies, because the job can outlast this call when the waiting thread gives up;
    // references to the caller's request or result would then dangle.
    auto copy = std::make_shared<Request>(request);
    auto answer = std::make_shared<Result>();
    // On the desktop's thread local calls the same chooser method again, and its own call of
    // Elsewhere then normally returns false and the dialog is shown.
    if (RunOnDesktop(what, [copy, answer, local](const std::shared_ptr<DesktopJob>& job) {
            // Given up by the waiting thread: the dialog it brought up is
            // cancelled, so no answer goes nowhere.
            auto before = std::make_shared<std::vector<gpointer>>();
            GList* windows = gtk_window_list_toplevels();
            for (GList* l = windows; l; l = l->next) before->push_back(l->data);
            g_list_free(windows);
            // Cancelling each dialog that was not there before ends its gtk_dialog_run, so the
            // nested call returns and the job can finish.
            job->OnAbandoned([before] {
                GList* now = gtk_window_list_toplevels();
                for (GList* l = now; l; l = l->next)
                    if (GTK_IS_DIALOG(l->data) && std::find(before->begin(), before->end(), l->data) == before->end())
                        gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
                g_list_free(now);
            });
            *answer = local(*copy);
            // Comes after the answer is stored, as the waiting thread reads the answer and the
            // copied request once the job is done.
            job->Finish();
        })) {
        // The caller's request is replaced only after a finished job. If the job was given up, the
        // fallback starts from the request as it was.
        request = *copy;
        result = *answer;
    } else {
        result = fallback(request);
    }
    return true;
}

// A message box's buttons as a dialog's: 50 by 14 dialog units each, 4
// apart, centred along the foot 7 from the window's edges. The theme's
// message box stretched them into one bar along the whole foot, a lone OK
// a flat strip flush with three edges of the window.
void LayOutButtons(GtkWidget* box, const std::vector<int>& answers)
{
    // Measures are given in dialog units, mapped by MapDialogRect and then passed through Scaled
    // before GTK gets them.
    const ui::Rect size = ui::CDialog::MapDialogRect({0, 0, 50, 14});
    const ui::Rect margin = ui::CDialog::MapDialogRect({0, 0, 7, 7});
    const ui::Rect gap = ui::CDialog::MapDialogRect({0, 0, 4, 4});
    GtkWidget* area = nullptr;
    // Answers without a button are passed over. The buttons of a dialog share one parent, so the
    // last one found is enough to reach the area to lay out.
    for (int answer : answers)
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), answer)) {
            gtk_widget_set_size_request(button, Scaled(size.Width()), Scaled(size.Height()));
            gtk_widget_set_hexpand(button, FALSE);
            gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
            area = gtk_widget_get_parent(button);
        }
    // In any other kind of container the buttons keep their new size, but the spacing, centring
    // and margins are left alone.
    if (!area || !GTK_IS_BUTTON_BOX(area)) return;
    gtk_button_box_set_layout(GTK_BUTTON_BOX(area), GTK_BUTTONBOX_CENTER);
    gtk_box_set_spacing(GTK_BOX(area), Scaled(gap.Width()));
    gtk_widget_set_hexpand(area, FALSE);
    gtk_widget_set_halign(area, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(area, Scaled(margin.Width()));
    gtk_widget_set_margin_end(area, Scaled(margin.Width()));
    gtk_widget_set_margin_bottom(area, Scaled(margin.Height()));
}

// Makes the theme's borders above a message box's text up to the dialog's
// margin, once the box is first laid out.
void KeepTextMargin(GtkWidget* area, GdkRectangle* allocation, gpointer)
{
    // An allocation is in the coordinates of the toplevel's window here
    // (the area and the boxes around it have no window of their own).
    if (g_object_get_data(G_OBJECT(area), "kvx-top-set")) return;
    // Set before the margin is changed, because the new margin causes another allocation and so
    // another call of this handler, which would add to the margin again.
    g_object_set_data(G_OBJECT(area), "kvx-top-set", GINT_TO_POINTER(1));
    const int top = Scaled(ui::CDialog::MapDialogRect({0, 0, 7, 7}).Height());
    // Only a shortfall is added: with top at 14 and the area at 6, the margin grows by 8; an area
    // at 20 is left as it is.
    if (allocation->y < top) gtk_widget_set_margin_top(area, gtk_widget_get_margin_top(area) + top - allocation->y);
}

}  // namespace

// Builds a box from the style bits and returns it without running it; the caller must run and
// destroy it. Buttons use the platform's answers as response ids, which is what lets
// MessageBoxAnswer pass them straight through.
GtkWidget* NewMessageBox(const std::string& text, const std::string& caption, unsigned style, GtkWindow* parent)
{
    GtkMessageType type = GTK_MESSAGE_OTHER;
    switch (style & platform::MB_ICONMASK) {
    case platform::MB_ICONERROR: type = GTK_MESSAGE_ERROR; break;
    case platform::MB_ICONQUESTION: type = GTK_MESSAGE_QUESTION; break;
    case platform::MB_ICONWARNING: type = GTK_MESSAGE_WARNING; break;
    case platform::MB_ICONINFORMATION: type = GTK_MESSAGE_INFO; break;
    default: break;
    }
    // The text goes in as an argument of "%s", so percent signs in a message are shown and not
    // read as formatting.
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "kvx-dialog");
    struct Button {
        const char* label;
        int answer;
    };
    std::vector<Button> buttons;
    // An underscore in a label marks the letter that works with Alt. Types not listed get a lone
    // OK button.
    switch (style & platform::MB_TYPEMASK) {
    case platform::MB_OKCANCEL: buttons = {{"OK", platform::IDOK}, {"Cancel", platform::IDCANCEL}}; break;
    case platform::MB_ABORTRETRYIGNORE:
        buttons = {{"_Abort", platform::IDABORT}, {"_Retry", platform::IDRETRY}, {"_Ignore", platform::IDIGNORE}};
        break;
    case platform::MB_YESNOCANCEL:
        buttons = {{"_Yes", platform::IDYES}, {"_No", platform::IDNO}, {"Cancel", platform::IDCANCEL}};
        break;
    case platform::MB_YESNO: buttons = {{"_Yes", platform::IDYES}, {"_No", platform::IDNO}}; break;
    case platform::MB_RETRYCANCEL: buttons = {{"_Retry", platform::IDRETRY}, {"Cancel", platform::IDCANCEL}}; break;
    default: buttons = {{"OK", platform::IDOK}}; break;
    }
    int escape = 0;  // the answer of Escape and the close box; 0: none
    std::vector<int> answers;
    for (const Button& b : buttons) {
        gtk_dialog_add_button(GTK_DIALOG(box), b.label, b.answer);
        answers.push_back(b.answer);
        // Escape stands for Cancel where there is such a button. Yes/No and Abort/Retry/Ignore
        // have none, so escape stays 0 and the user has to pick.
        if (b.answer == platform::IDCANCEL) escape = platform::IDCANCEL;
    }
    // With a single button there is nothing to decide, so closing the box counts as OK.
    if (buttons.size() == 1) escape = platform::IDOK;
    LayOutButtons(box, answers);
    g_signal_connect(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)), "size-allocate",
                     G_CALLBACK(KeepTextMargin), nullptr);
    // Without an answer for closing, the window manager is asked to offer no close button. Escape
    // can still arrive, and ShowMessageBox deals with it by asking again.
    if (!escape) gtk_window_set_deletable(GTK_WINDOW(box), FALSE);
    const int fallback = platform::DefaultButton(style);
    // Kept on the widget so that MessageBoxAnswer needs nothing but the box. A stored 0 reads back
    // as 0.
    g_object_set_data(G_OBJECT(box), "kvx-escape", GINT_TO_POINTER(escape));
    g_object_set_data(G_OBJECT(box), "kvx-fallback", GINT_TO_POINTER(fallback));
    gtk_dialog_set_default_response(GTK_DIALOG(box), fallback);
    // Enter goes to the default response and Space to the focused widget, so giving this button
    // the focus makes both keys press the same one.
    if (GtkWidget* preferred = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), fallback))
        gtk_widget_grab_focus(preferred);
    if (style & (platform::MB_TOPMOST | platform::MB_SYSTEMMODAL)) gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    return box;
}

// Turns a GTK response into a message box answer. Button ids are positive and GTK's own responses
// negative, so the sign separates them. Escape in an OK/Cancel box gives IDCANCEL; in a Yes/No box
// it gives 0, which means no answer yet.
int MessageBoxAnswer(GtkWidget* box, int response)
{
    if (response > 0) return response;
    // The box was destroyed under us.
    if (response == GTK_RESPONSE_NONE) return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(box), "kvx-fallback"));
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(box), "kvx-escape"));
}

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style)
{
    GtkWidget* box = NewMessageBox(text, caption, style, TopWindow());
    // 0 stands for undecided: Escape in a Yes/No box runs the same box again until a button is
    // pressed.
    int answer = 0;
    while (answer == 0) answer = MessageBoxAnswer(box, gtk_dialog_run(GTK_DIALOG(box)));
    gtk_widget_destroy(box);
    return answer;
}

bool DesktopChoosers::ChooseFile(ui::FileDialogRequest& request)
{
    // Receives the outcome when Elsewhere has dealt with the call; otherwise it is unused and the
    // dialog is shown below.
    bool routed = false;
    if (Elsewhere("file chooser", request, routed, [this](auto& r) { return ChooseFile(r); },
                  [this](auto& r) { return Previous().ChooseFile(r); }))
        return routed;
    const char* title = !request.title.empty() ? request.title.c_str() : request.open ? "Open" : "Save As";
    GtkWidget* dialog = FileChooser(title, request.open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE,
                                    request.open ? "_Open" : "_Save");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // The layer asks before replacing a file, in its own words.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    // GTK allows several files only when opening, so the flag is ignored for saving.
    gtk_file_chooser_set_select_multiple(chooser, request.open && (request.flags & ui::OFN_ALLOWMULTISELECT) != 0);
    if (!request.initialFolder.empty()) gtk_file_chooser_set_current_folder(chooser, request.initialFolder.c_str());
    if (!request.fileName.empty()) {
        // A bare name for saving is typed into the name field as a suggestion, for which the file
        // need not exist. GTK accepts such a name only in save mode, so opening goes through the
        // file name call.
        if (request.open || request.fileName.find('/') != std::string::npos)
            gtk_file_chooser_set_filename(chooser, request.fileName.c_str());
        else
            gtk_file_chooser_set_current_name(chooser, request.fileName.c_str());
    }
    std::vector<GtkFileFilter*> filters;
    for (const auto& [description, patterns] : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, description.c_str());
        // "*.jpg;*.png" becomes two patterns of one filter. "*.*" is turned into "*", since as a
        // glob it would hide names without a dot.
        std::stringstream list(patterns);
        std::string pattern;
        while (std::getline(list, pattern, ';'))
            if (!pattern.empty()) gtk_file_filter_add_pattern(filter, pattern == "*.*" ? "*" : pattern.c_str());
        // The chooser takes over the filter. The pointers kept in filters serve to recognise the
        // filter in use, and hold as long as the dialog does.
        gtk_file_chooser_add_filter(chooser, filter);
        filters.push_back(filter);
    }
    // filterIndex counts from 1. A 0 or a number past the end leaves the dialog's own selection.
    if (request.filterIndex >= 1 && request.filterIndex <= static_cast<int>(filters.size()))
        gtk_file_chooser_set_filter(chooser, filters[request.filterIndex - 1]);
    const bool chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    if (chosen) {
        // Cleared only once the user has accepted, so cancelling leaves the caller's paths
        // untouched.
        request.paths.clear();
        // Both the list and its strings belong to the caller: Taken frees each name, and
        // g_slist_free the list cells.
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* l = names; l; l = l->next) request.paths.push_back(Taken(static_cast<gchar*>(l->data)));
        g_slist_free(names);
        GtkFileFilter* used = gtk_file_chooser_get_filter(chooser);
        // Reports the filter in use, counted from 1 like the one passed in: the second filter
        // gives 2. If none matches, filterIndex stays as it was.
        for (std::size_t i = 0; i < filters.size(); ++i)
            if (filters[i] == used) request.filterIndex = static_cast<int>(i) + 1;
    }
    gtk_widget_destroy(dialog);
    // Accepting is not enough: GTK leaves out files that have no local path, so the list can be
    // empty.
    return chosen && !request.paths.empty();
}

bool DesktopChoosers::ChooseColor(ui::ColorRequest& request)
{
    bool routed = false;
    if (Elsewhere("colour chooser", request, routed, [this](auto& r) { return ChooseColor(r); },
                  [this](auto& r) { return Previous().ChooseColor(r); }))
        return routed;
    GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", TopWindow());
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
    // The colour has red in its lowest byte: 0x0080FF is red 255, green 128 and blue 0. GTK wants
    // each as a fraction of 1.
    const GdkRGBA initial{(request.initial & 0xFF) / 255.0, ((request.initial >> 8) & 0xFF) / 255.0,
                          ((request.initial >> 16) & 0xFF) / 255.0, 1.0};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &initial);
    const bool chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (chosen) {
        GdkRGBA c;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &c);
        // Rounds to the nearest step, so 0.5 gives 128 and not 127; the clamp keeps the result
        // within a byte.
        auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        request.chosen = ui::RGB(byte(c.red), byte(c.green), byte(c.blue));
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

bool DesktopChoosers::ChooseFont(ui::FontRequest& request)
{
    bool routed = false;
    if (Elsewhere("font chooser", request, routed, [this](auto& r) { return ChooseFont(r); },
                  [this](auto& r) { return Previous().ChooseFont(r); }))
        return routed;
    GtkWidget* dialog = gtk_font_chooser_dialog_new("Font", TopWindow());
    PangoFontDescription* initial = pango_font_description_new();
    const std::string face = request.font.FaceName();
    if (!face.empty()) pango_font_description_set_family(initial, face.c_str());
    const int tenths = ui::PointSizeTenths(request.font);
    // Pango counts in 1024ths of a point: 105 tenths, that is 10.5 points, becomes 10752. Without
    // a usable size the description is left without one.
    if (tenths > 0) pango_font_description_set_size(initial, tenths * PANGO_SCALE / 10);
    if (request.font.lfWeight >= ui::FW_BOLD) pango_font_description_set_weight(initial, PANGO_WEIGHT_BOLD);
    if (request.font.lfItalic) pango_font_description_set_style(initial, PANGO_STYLE_ITALIC);
    gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(dialog), initial);
    // The chooser keeps its own copy of the description, so this one can be freed before the
    // dialog runs.
    pango_font_description_free(initial);
    const bool chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (chosen) {
        PangoFontDescription* font = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(dialog));
        if (font) {
            // The family name belongs to the description, so it has to be used before the
            // description is freed below.
            if (const char* family = pango_font_description_get_family(font)) request.font.SetFaceName(family);
            // In 1024ths of a point: 12288 is 12 points, which is 16 pixels, so lfHeight becomes
            // -16. The minus sign marks a character height and not a cell height.
            const int size = pango_font_description_get_size(font);
            // Points at 96 pixels per inch, as a character height.
            if (size > 0) request.font.lfHeight = -static_cast<int>(std::lround(size / double(PANGO_SCALE) * 96.0 / 72.0));
            // The weight comes back as one of two values, so a semibold face is reported as
            // normal. Oblique counts as italic in the next line.
            request.font.lfWeight = pango_font_description_get_weight(font) >= PANGO_WEIGHT_BOLD ? ui::FW_BOLD : ui::FW_NORMAL;
            request.font.lfItalic = pango_font_description_get_style(font) != PANGO_STYLE_NORMAL;
            pango_font_description_free(font);
        }
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

bool DesktopChoosers::ChoosePrinter(ui::PrintRequest& request)
{
    bool routed = false;
    if (Elsewhere("print dialog", request, routed, [this](auto& r) { return ChoosePrinter(r); },
                  [this](auto& r) { return Previous().ChoosePrinter(r); }))
        return routed;
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", TopWindow());
    GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
    // Declares what the application does by itself, so the dialog can offer copies and can count
    // on PDF output whatever the printer's driver supports.
    gtk_print_unix_dialog_set_manual_capabilities(
        print, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_GENERATE_PDF));
    // GTK keeps two switches for this: one says there is a selection to print, the other whether
    // the choice is offered at all. Both follow the one flag.
    gtk_print_unix_dialog_set_has_selection(print, (request.flags & ui::PD_NOSELECTION) == 0);
    gtk_print_unix_dialog_set_support_selection(print, (request.flags & ui::PD_NOSELECTION) == 0);
    const bool chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (chosen) {
        // The printer still belongs to the dialog, so its name is copied before the dialog is
        // destroyed. The settings are a new reference and are released below.
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print);
        request.printerName = printer ? gtk_printer_get_name(printer) : "";
        request.copies = std::max(1, gtk_print_settings_get_n_copies(settings));
        // Emptied first, so a path from an earlier request does not survive when no output address
        // is set. An address that is no local file also ends as an empty path, through Taken.
        request.outputFile.clear();
        if (const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI))
            request.outputFile = Taken(g_filename_from_uri(uri, nullptr, nullptr));
        // Cleared before the test, so a selection flag that came in with the request stays only if
        // the user chose it again.
        request.flags &= ~static_cast<unsigned>(ui::PD_SELECTION);
        if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_SELECTION) request.flags |= ui::PD_SELECTION;
        if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
            gint count = 0;
            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
            if (count > 0) {
                // GTK counts pages from 0 and the request from 1: a range of 0 to 2 becomes pages
                // 1 to 3. For the other page choices both fields keep their values.
                request.fromPage = ranges[0].start + 1;
                request.toPage = ranges[count - 1].end + 1;
            }
            g_free(ranges);
        }
        g_object_unref(settings);
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

int DesktopChoosers::TrackMenu(const ui::CMenu& menu, ui::Point at)
{
    // Elsewhere needs a request it can write to, while menu is constant. The local path below uses
    // the caller's menu.
    ui::CMenu copy = menu;
    int routed = 0;
    if (Elsewhere("popup menu", copy, routed, [this, at](auto& m) { return TrackMenu(m, at); },
                  [this, at](auto& m) { return Previous().TrackMenu(m, at); }))
        return routed;
    GtkWidget* popup = gtk_menu_new();
    // Stays 0 when the menu is closed without a choice. The items' callback holds a reference to
    // it, so the popup must be destroyed before this function returns.
    int picked = 0;
    FillMenuShell(GTK_MENU_SHELL(popup), menu, [&picked](int id) { picked = id; });
    gtk_widget_show_all(popup);
    // A loop of its own makes the call wait like a modal dialog; closing the menu emits
    // "deactivate", which ends it.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect_swapped(popup, "deactivate", G_CALLBACK(g_main_loop_quit), loop);
    // A copy of the event being handled, owned here, hence the free further down. It is null when
    // the call does not come from an event.
    GdkEvent* trigger = gtk_get_current_event();
    if (!trigger) {
        // Not from a click: at the point asked, in the newest dialog or on
        // the screen.
        GtkWindow* top = TopWindow();
        GdkWindow* anchor = top ? gtk_widget_get_window(GTK_WIDGET(top)) : gdk_get_default_root_window();
        const GdkRectangle where{Scaled(at.x), Scaled(at.y), 1, 1};
        gtk_menu_popup_at_rect(GTK_MENU(popup), anchor, &where, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    } else {
        gtk_menu_popup_at_pointer(GTK_MENU(popup), trigger);
    }
    if (trigger) gdk_event_free(trigger);
    // A menu that did not come up would send no "deactivate", and the loop would then wait for
    // ever.
    if (gtk_widget_get_visible(popup)) g_main_loop_run(loop);
    g_main_loop_unref(loop);
    // The item's activate comes after the menu closes: let it through.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    gtk_widget_destroy(popup);
    return picked;
}

bool DesktopChoosers::BrowseForFolder(const platform::FolderBrowserRequest& request, std::string& chosen)
{
    // Elsewhere carries a single request, so the constant request and the path to fill in travel
    // together in one structure.
    struct Asked {
        platform::FolderBrowserRequest request;
        std::string chosen;
    } asked{request, chosen};
    bool routed = false;
    if (Elsewhere("folder browser", asked, routed, [this](Asked& a) { return BrowseForFolder(a.request, a.chosen); },
                  [this](Asked& a) { return PreviousUi().BrowseForFolder(a.request, a.chosen); })) {
        // Copied back for either route. It started as the caller's own value, so a route that sets
        // nothing changes nothing.
        chosen = asked.chosen;
        return routed;
    }
    const std::string title = !request.caption.empty() ? request.caption : request.title;
    GtkWidget* dialog = FileChooser(title.c_str(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select");
    if (!request.initialFolder.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), request.initialFolder.c_str());
    if (request.topmost) gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    const bool ok = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    // Written only on acceptance, so cancelling keeps the caller's earlier path. GTK gives null
    // for a folder without a local path, which becomes empty and makes the result false.
    if (ok) chosen = Taken(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    gtk_widget_destroy(dialog);
    return ok && !chosen.empty();
}

void DesktopChoosers::ShowWaitCursor(bool busy)
{
    // Both are told each time, so the windows of the earlier host and those of GTK show the same
    // state. This call is not sent through Elsewhere.
    PreviousUi().ShowWaitCursor(busy);
    ShowBusyCursor(busy);
}

}  // namespace kvxgtk
