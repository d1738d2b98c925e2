// The dialogs on GTK 3: a dialog template's controls laid out as GTK widgets, the DialogView the
// engine's dialog procedures talk to, and the signals that reach them.
#include "platform/gtk/GtkDialogs.h"

#include "platform/Window.h"
#include "platform/gtk/GtkSession.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

// ---- Layout ----

int across(int units) {
    // Multiplies and rounds to the nearest whole pixel; at 2.0 pixels a unit, 7 units become 14.
    return static_cast<int>(std::lround(units * DIALOG_UNIT_X));
}

int down(int units) {
    // At 2.25 pixels a unit, 7 units are 15.75 and become 16. Each position and size is rounded on
    // its own, so 1 + 1 units measure 2 + 2 = 4 pixels, while 2 units at once (4.5) measure 5.
    return static_cast<int>(std::lround(units * DIALOG_UNIT_Y));
}

// GTK labels break lines at '\n' alone, so "a\r\nb" becomes "a\nb".
std::string withoutCarriageReturns(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (c != '\r') {
            result += c;
        }
    }
    return result;
}

// Fields and buttons as compact as the classic controls, so the template's sizes hold them: a
// GTK widget takes its size request only as a minimum, and the theme's button is wider than
// the "..." button's 10 dialog units.
constexpr const char* COMPACT_STYLE =
    ".sandrel-dialog entry, .sandrel-dialog button { min-height: 0; padding-top: 1px; "
    "padding-bottom: 1px; } .sandrel-dialog button { min-width: 0; padding-left: 1px; "
    "padding-right: 1px; }";

// Packs the notification above the low 16 bits and the control id into them: id 5 with
// notification 2 gives 0x20005. The mask keeps a negative id from spilling into the notification.
unsigned long commandParameter(int controlId, int notification = 0) {
    return (static_cast<unsigned long>(notification) << 16) |
           (static_cast<unsigned long>(controlId) & 0xFFFFu);
}

// ---- The view ----

class GtkDialogView : public DialogView {
public:
    // Keeps a reference to the procedure, which must outlive the view. GTK must already be up,
    // since the constructor creates widgets.
    GtkDialogView(const DialogTemplate& dialog, DialogProcedure& procedure);
    ~GtkDialogView() override;
    // The signal handlers hold this view's address and the destructor destroys the window, so a
    // copy would destroy the same window twice and receive no signals.
    GtkDialogView(const GtkDialogView&) = delete;
    GtkDialogView& operator=(const GtkDialogView&) = delete;

    void setText(int controlId, const std::string& text) override;
    std::string text(int controlId) const override;
    void limitText(int controlId, int maxCharacters) override;
    void addListEntry(int controlId, const std::string& text) override;
    void selectListEntry(int controlId, int index) override;
    int selectedListEntry(int controlId) const override;
    bool isChecked(int controlId) const override;
    void endDialog(int result) override;

    void showAndWait();
    // Stays 0 until endDialog has stored a result.
    int result() const { return endResult; }

private:
    // The widget is the one that holds the state: for a list box the list itself, not the scrolled
    // window around it.
    struct Control {
        ControlKind kind;
        int id;
        GtkWidget* widget;
    };

    GtkWidget* build(const DialogControl& control);
    const Control* find(int controlId) const;
    // Clicks, toggles, list events, Escape and the close box all reach the procedure through here.
    // The procedure may call back into the view, endDialog included, before this returns.
    void command(unsigned long wParam) { procedure.handle(*this, DIALOG_COMMAND, wParam); }

    // GTK calls plain function pointers, so the handlers are static and get the view back from the
    // data pointer given when they were connected.
    static void clicked(GtkButton* button, gpointer view);
    static void toggled(GtkToggleButton* button, gpointer view);
    static void rowSelected(GtkListBox* list, GtkListBoxRow* row, gpointer view);
    static void rowActivated(GtkListBox* list, GtkListBoxRow* row, gpointer view);
    static gboolean closeRequested(GtkWidget* window, GdkEvent* event, gpointer view);
    static gboolean keyPressed(GtkWidget* window, GdkEventKey* event, gpointer view);

    DialogProcedure& procedure;
    GtkWidget* window = nullptr;
    // Leads from the widget that emits a signal back to its control id.
    std::map<GtkWidget*, int> widgetIds;
    // In template order and filled only by the constructor, so the pointers find returns stay
    // valid for the view's life.
    std::vector<Control> controls;
    // Set while the program itself changes a selection, which a user's click would report.
    bool quiet = false;
    // Ends the loop in showAndWait; the window itself lives on until the destructor.
    bool ended = false;
    int endResult = 0;
};

GtkDialogView::GtkDialogView(const DialogTemplate& dialog, DialogProcedure& procedure)
    : procedure(procedure) {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), dialog.caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(window), dialog.topmost ? TRUE : FALSE);
    gtk_window_set_deletable(GTK_WINDOW(window), dialog.systemMenu ? TRUE : FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "sandrel-dialog");
    // Runs once per process, as the style is installed for the whole screen. The "sandrel-dialog"
    // class set above on each window limits it to these dialogs.
    static const bool styled = [] {
        GtkCssProvider* style = gtk_css_provider_new();
        gtk_css_provider_load_from_data(style, COMPACT_STYLE, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(style),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        // The screen keeps its own reference to the provider, so the style outlives this one.
        g_object_unref(style);
        return true;
    }();
    (void)styled;

    GtkWidget* layout = gtk_fixed_new();
    gtk_widget_set_size_request(layout, across(dialog.width), down(dialog.height));
    gtk_container_add(GTK_CONTAINER(window), layout);
    // The window must exist by now, because build makes the default button known to it.
    for (const DialogControl& control : dialog.controls) {
        GtkWidget* widget = build(control);
        // For a list box this sizes the scrolled window, so additional rows scroll instead of
        // stretching the dialog.
        gtk_widget_set_size_request(widget, across(control.width), down(control.height));
        gtk_fixed_put(GTK_FIXED(layout), widget, across(control.x), down(control.y));
    }
    g_signal_connect(window, "delete-event", G_CALLBACK(closeRequested), this);
    g_signal_connect(window, "key-press-event", G_CALLBACK(keyPressed), this);
}

GtkDialogView::~GtkDialogView() {
    // GTK owns a top-level window until it is destroyed; this takes the child widgets with it.
    gtk_widget_destroy(window);
    gtkFlush();
}

// Two widgets may be involved: "widget" is the outer one the constructor places, "handle" the one
// that carries text, selection and signals. They differ only for a list box, which sits inside a
// scrolled window.
GtkWidget* GtkDialogView::build(const DialogControl& control) {
    GtkWidget* widget = nullptr;
    GtkWidget* handle = nullptr;
    switch (control.kind) {
    case ControlKind::CenteredText:
    case ControlKind::LeftText: {
        widget = gtk_label_new(withoutCarriageReturns(control.text).c_str());
        const bool centred = control.kind == ControlKind::CenteredText;
        gtk_label_set_justify(GTK_LABEL(widget), centred ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
        gtk_label_set_xalign(GTK_LABEL(widget), centred ? 0.5f : 0.0f);
        gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
        // Centred texts wrap within their box; a left text is a caption on one line.
        if (centred) {
            gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
            // Keeps the label's natural width tiny, so the size request from the template decides
            // where the text wraps.
            gtk_label_set_max_width_chars(GTK_LABEL(widget), 1);
        }
        handle = widget;
        break;
    }
    case ControlKind::Edit:
        widget = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(widget), control.text.c_str());
        // An entry asks for a good many characters of width by default; asking for one lets the
        // template's width count.
        gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
        // Enter in the field presses the default button.
        gtk_entry_set_activates_default(GTK_ENTRY(widget), TRUE);
        handle = widget;
        break;
    case ControlKind::DefaultButton:
    case ControlKind::Button:
        widget = gtk_button_new_with_mnemonic(gtkMnemonic(control.text).c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(clicked), this);
        if (control.kind == ControlKind::DefaultButton) {
            // GTK accepts a widget as the window's default only once it can be one, so this comes
            // first.
            gtk_widget_set_can_default(widget, TRUE);
            gtk_window_set_default(GTK_WINDOW(window), widget);
        }
        handle = widget;
        break;
    case ControlKind::CheckBox:
        widget = gtk_check_button_new_with_mnemonic(gtkMnemonic(control.text).c_str());
        g_signal_connect(widget, "toggled", G_CALLBACK(toggled), this);
        handle = widget;
        break;
    case ControlKind::ListBox: {
        handle = gtk_list_box_new();
        // One click then only selects a row, and activation is left to a double click or the
        // keyboard, which keeps the two list notifications apart.
        gtk_list_box_set_activate_on_single_click(GTK_LIST_BOX(handle), FALSE);
        g_signal_connect(handle, "row-selected", G_CALLBACK(rowSelected), this);
        g_signal_connect(handle, "row-activated", G_CALLBACK(rowActivated), this);
        widget = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(widget), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(widget), handle);
        break;
    }
    }
    // Keyed by the inner widget, because that is the one GTK passes to the signal handlers.
    widgetIds[handle] = control.id;
    controls.push_back({control.kind, control.id, handle});
    return widget;
}

// Id 0 finds nothing, even if a control carries it. Where several controls share an id, the first
// in the template answers.
const GtkDialogView::Control* GtkDialogView::find(int controlId) const {
    for (const Control& control : controls) {
        if (control.id == controlId && controlId != 0) {
            return &control;
        }
    }
    return nullptr;
}

// An unknown id and a list box are both ignored.
void GtkDialogView::setText(int controlId, const std::string& text) {
    const Control* control = find(controlId);
    if (control == nullptr) {
        return;
    }
    switch (control->kind) {
    case ControlKind::Edit:
        gtk_entry_set_text(GTK_ENTRY(control->widget), text.c_str());
        break;
    case ControlKind::CenteredText:
    case ControlKind::LeftText:
        gtk_label_set_text(GTK_LABEL(control->widget), withoutCarriageReturns(text).c_str());
        break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
        // The button was created with mnemonics on, and that setting stays, so a new caption needs
        // the same conversion as in build.
        gtk_button_set_label(GTK_BUTTON(control->widget), gtkMnemonic(text).c_str());
        break;
    case ControlKind::ListBox:
        break;
    }
}

// GTK keeps ownership of the strings it returns, so the caller gets a copy. An unknown id or a
// list box gives an empty string.
std::string GtkDialogView::text(int controlId) const {
    const Control* control = find(controlId);
    if (control == nullptr) {
        return {};
    }
    switch (control->kind) {
    case ControlKind::Edit:
        return gtk_entry_get_text(GTK_ENTRY(control->widget));
    case ControlKind::CenteredText:
    case ControlKind::LeftText:
        return gtk_label_get_text(GTK_LABEL(control->widget));
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox: {
        const gchar* label = gtk_button_get_label(GTK_BUTTON(control->widget));
        return label != nullptr ? label : "";
    }
    case ControlKind::ListBox:
        break;
    }
    return {};
}

void GtkDialogView::limitText(int controlId, int maxCharacters) {
    const Control* control = find(controlId);
    if (control != nullptr && control->kind == ControlKind::Edit) {
        // GTK cuts text that is already longer, and takes 0 as no limit.
        gtk_entry_set_max_length(GTK_ENTRY(control->widget), maxCharacters);
    }
}

void GtkDialogView::addListEntry(int controlId, const std::string& text) {
    const Control* control = find(controlId);
    if (control == nullptr || control->kind != ControlKind::ListBox) {
        return;
    }
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    // The procedure may add entries after show_all has run, and a label added then would stay
    // hidden without this.
    gtk_widget_show(label);
    // Position -1 appends, so entries are indexed from 0 in the order they were added.
    gtk_list_box_insert(GTK_LIST_BOX(control->widget), label, -1);
}

void GtkDialogView::selectListEntry(int controlId, int index) {
    const Control* control = find(controlId);
    if (control == nullptr || control->kind != ControlKind::ListBox) {
        return;
    }
    // GTK emits "row-selected" during the select call, so the flag has to be up around it;
    // otherwise the procedure would hear of its own change as if the user had made it.
    quiet = true;
    GtkListBoxRow* row = gtk_list_box_get_row_at_index(GTK_LIST_BOX(control->widget), index);
    // An index with no row gives null here, which clears the selection.
    gtk_list_box_select_row(GTK_LIST_BOX(control->widget), row);
    quiet = false;
}

// Returns -1 for no selection as well as for an id that is not a list box.
int GtkDialogView::selectedListEntry(int controlId) const {
    const Control* control = find(controlId);
    if (control == nullptr || control->kind != ControlKind::ListBox) {
        return -1;
    }
    GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(control->widget));
    return row == nullptr ? -1 : gtk_list_box_row_get_index(row);
}

bool GtkDialogView::isChecked(int controlId) const {
    const Control* control = find(controlId);
    return control != nullptr && control->kind == ControlKind::CheckBox &&
           gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget)) != FALSE;
}

// The first result stands: after endDialog(1), endDialog(2) changes nothing. Only the flag is set,
// so a handler can call this and still use the view afterwards.
void GtkDialogView::endDialog(int result) {
    if (!ended) {
        ended = true;
        endResult = result;
    }
}

void GtkDialogView::showAndWait() {
    // Comes before the window is shown, so the procedure can fill the controls unseen. If it ends
    // the dialog here, the loop below never runs.
    procedure.handle(*this, DIALOG_INIT, 0);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    while (!ended) {
        // Sleeps until there is an event, then dispatches it. Handlers run inside this call, so an
        // endDialog made by one is noticed at the next loop test.
        gtk_main_iteration();
    }
}

// ---- Signals ----

void GtkDialogView::clicked(GtkButton* button, gpointer data) {
    auto* view = static_cast<GtkDialogView*>(data);
    view->command(commandParameter(view->widgetIds[GTK_WIDGET(button)]));
}

void GtkDialogView::toggled(GtkToggleButton* button, gpointer data) {
    auto* view = static_cast<GtkDialogView*>(data);
    // GTK emits this after the state has changed, so isChecked already gives the new value when
    // the procedure asks.
    view->command(commandParameter(view->widgetIds[GTK_WIDGET(button)]));
}

void GtkDialogView::rowSelected(GtkListBox* list, GtkListBoxRow*, gpointer data) {
    auto* view = static_cast<GtkDialogView*>(data);
    // The row is not passed on; the procedure reads it through selectedListEntry.
    if (!view->quiet) {
        view->command(commandParameter(view->widgetIds[GTK_WIDGET(list)], LIST_SELECTION_CHANGED));
    }
}

void GtkDialogView::rowActivated(GtkListBox* list, GtkListBoxRow*, gpointer data) {
    auto* view = static_cast<GtkDialogView*>(data);
    view->command(commandParameter(view->widgetIds[GTK_WIDGET(list)], LIST_DOUBLE_CLICKED));
}

gboolean GtkDialogView::closeRequested(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkDialogView*>(data)->command(commandParameter(DIALOG_CANCEL));
    // TRUE stops GTK's default handling, which would destroy the window while showAndWait still
    // uses it.
    return TRUE;
}

gboolean GtkDialogView::keyPressed(GtkWidget*, GdkEventKey* event, gpointer data) {
    // Other keys go on to GTK, which needs them for typing, mnemonics and Enter.
    if (event->keyval != GDK_KEY_Escape) {
        return FALSE;
    }
    static_cast<GtkDialogView*>(data)->command(commandParameter(DIALOG_CANCEL));
    return TRUE;
}

} // namespace

// ---- Running a dialog ----

std::string gtkMnemonic(const std::string& caption) {
    // "Save && &Quit_1" becomes "Save & _Quit__1": the pair yields one '&', the single '&' marks
    // Q, and the underscore is doubled so that GTK shows it.
    std::string label;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const char c = caption[i];
        if (c == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                label += '&';
                // Steps over the second '&' of a pair, which would otherwise be read as a mnemonic
                // mark.
                ++i;
            } else {
                label += '_';
            }
        } else if (c == '_') {
            label += "__";
        } else {
            label += c;
        }
    }
    return label;
}

int GtkDialogs::run(const DialogTemplate& dialog, DialogProcedure& procedure) {
    // Tested before GTK is touched, so a pending quit neither starts it nor flashes a window.
    if (window.quitPosted()) {
        return 0;
    }
    if (!gtkReady()) {
        std::fprintf(stderr, "%s: no display to show the dialog on\n", dialog.caption.c_str());
        return 0;
    }
    GtkDialogView view(dialog, procedure);
    view.showAndWait();
    // The result is copied out before the view's destructor removes the window.
    return view.result();
}
