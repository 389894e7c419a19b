/*
 * Drives the GUI under test from inside its own process: it runs the wxWidgets event loop until a
 * condition holds, sends simulated mouse and keyboard input, and inspects the result through
 * wxWidgets, GTK and Xlib. RunUntil is the base of the waits here, and the input helpers run the
 * loop after a simulated action because its effects arrive as events that still have to be
 * handled. wxWidgets assertions gather in one mutex-guarded list, filled once CollectAssertions
 * has installed the handler and emptied by TakeAssertions. Screenshots and the search for foreign
 * windows open an X connection of their own and close it before returning.
 */
#include "support/gui_env.h"

#include <wx/app.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace gui_test {

namespace {

using Clock = std::chrono::steady_clock;

// Guards g_assertions, since an assertion may be raised on a worker thread while the test's thread
// takes the list.
std::mutex g_assertMutex;
std::vector<std::string> g_assertions;

// Turns an assertion into one line of text, such as "a.cpp:12 Load: n > 0 message", and returns,
// so the program carries on after the failed check instead of stopping in a dialog.
void CollectAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                      const wxString& msg) {
    std::lock_guard<std::mutex> lock(g_assertMutex);
    g_assertions.push_back(wxString::Format("%s:%d %s: %s %s", file, line, func, cond, msg).ToStdString());
}

// Lets the X server and GTK catch up with simulated input.
void Settle() { RunFor(0.02); }

}  // namespace

// Checks the condition once up front and returns without running a loop if it holds already.
// Otherwise a timer checks it about every 10 ms inside a loop of its own, and leaves that loop on
// success or once the deadline has passed. The condition runs on the calling thread, between other
// events, so it may read window state freely but should return quickly.
bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    if (done())
        return true;
    wxGUIEventLoop loop;
    // Makes the new loop the active one for this scope and puts the former one back afterwards, so
    // that a call may come from inside a loop that is already running.
    wxEventLoopActivator activate(&loop);
    bool held = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The condition is tested before the clock, so one that comes true on the last tick still
        // counts as held.
        held = done();
        if (held || Clock::now() >= deadline)
            loop.Exit();
    });
    timer.Start(10);
    loop.Run();
    timer.Stop();
    return held;
}

// Waits by giving RunUntil a condition that depends on the clock alone. The extra second on the
// time limit lets that condition, not the limit, end the wait.
void RunFor(double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    RunUntil([&] { return Clock::now() >= until; }, seconds + 1.0);
}

std::vector<std::string> TakeAssertions() {
    std::lock_guard<std::mutex> lock(g_assertMutex);
    std::vector<std::string> taken;
    // Swapping under the lock hands over the collected lines and leaves an empty list in one step,
    // so a line added by another thread meanwhile lands in this batch or the next and is not lost.
    taken.swap(g_assertions);
    return taken;
}

void CollectAssertions() { wxSetAssertHandler(CollectAssertion); }

void MoveMouseTo(const wxPoint& screenPoint) {
    wxUIActionSimulator simulator;
    simulator.MouseMove(screenPoint);
    Settle();
}

void ClickAt(const wxPoint& screenPoint) {
    wxUIActionSimulator simulator;
    simulator.MouseMove(screenPoint);
    // The pointer's move has to be handled before the button goes down, so that the window below
    // already knows the pointer is over it.
    Settle();
    simulator.MouseClick(wxMOUSE_BTN_LEFT);
    Settle();
}

void Click(wxWindow* window) {
    const wxRect rect = window->GetScreenRect();
    ClickAt(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
}

void PressKey(int keyCode, int modifiers) {
    wxUIActionSimulator simulator;
    simulator.Char(keyCode, modifiers);
    Settle();
}

void TypeText(const wxString& text) {
    wxUIActionSimulator simulator;
    simulator.Text(text.utf8_str());
    Settle();
}

// Scans the visible part of the list from top to bottom, one pixel at a time, and clicks halfway
// down the matching rows. If the line answers for y = 20 to 39, the click goes to y = (20 + 39) /
// 2 = 29. A line scrolled out of view matches no point, and the function then returns without
// clicking.
void ClickCheckBoxOf(wxCheckListBox* list, int index) {
    // GTK draws the lines itself; find the rows of the line by asking the
    // list which line lies under each point of its left edge.
    const wxSize size = list->GetClientSize();
    int top = -1, bottom = -1;
    for (int y = 0; y < size.y; ++y) {
        if (list->HitTest(wxPoint(size.x / 2, y)) == index) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    if (top < 0)
        return;
    // HitTest was asked at half the list's width, but the click goes 12 pixels from the left edge,
    // where the box is drawn rather than the text.
    const wxPoint inList(12, (top + bottom) / 2);
    ClickAt(list->ClientToScreen(inList));
}

// Works out how far the wanted entry is from the current one and presses an arrow key that many
// times. From entry 1 to entry 3 it presses Down twice, from 3 to 1 Up twice, and with the entry
// already chosen it presses nothing. The label must match in upper and lower case too; an unknown
// label leaves the control untouched.
void ChooseWithKeyboard(wxChoice* choice, const wxString& label) {
    const int wanted = choice->FindString(label, true);
    if (wanted == wxNOT_FOUND)
        return;
    BringToFront(wxGetTopLevelParent(choice));
    choice->SetFocus();
    Settle();
    // With nothing selected GetSelection gives wxNOT_FOUND, which is -1, so reaching entry 0 takes
    // one press of Down.
    int steps = wanted - choice->GetSelection();
    const int key = steps > 0 ? WXK_DOWN : WXK_UP;
    for (steps = std::abs(steps); steps > 0; --steps)
        PressKey(key);
}

// Returns at once, without raising anything, when the pointer is already over a part of this
// window. Otherwise it raises the window first and then moves the pointer to its centre, since the
// pointer has to land on this window and not on one covering it.
void BringToFront(wxWindow* topLevel) {
    // Without a window manager the keyboard follows the pointer.
    wxWindow* under = wxFindWindowAtPoint(wxGetMousePosition());
    if (under && wxGetTopLevelParent(under) == topLevel)
        return;
    topLevel->Raise();
    const wxRect rect = topLevel->GetScreenRect();
    MoveMouseTo(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    RunFor(0.05);
}

DialogWatcher::DialogWatcher(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }

DialogWatcher::~DialogWatcher() { Unregister(); }

// Called by wxWidgets before a modal dialog is shown. Returning wxID_NONE lets the dialog appear
// as usual; another value becomes the result of ShowModal and the dialog is not shown. The dialog
// is recorded before the answer function runs, so that function already finds it in seen().
int DialogWatcher::Enter(wxDialog* dialog) {
    // GTK's file dialog passes through the hook twice on its way to the
    // screen (its own ShowModal, then wxDialog's): one showing, one answer.
    if (dialog == m_current)
        return wxID_NONE;
    m_current = dialog;
    Seen seen;
    seen.kind = dialog->GetClassInfo() ? wxString(dialog->GetClassInfo()->GetClassName()).ToStdString() : "";
    seen.title = dialog->GetTitle();
    if (wxMessageDialog* message = dynamic_cast<wxMessageDialog*>(dialog))
        seen.message = message->GetMessage();
    m_seen.push_back(seen);
    return m_answer ? m_answer(dialog) : wxID_OK;
}

// Forgets the dialog once it has closed, so that showing the same object again counts as a new
// showing.
void DialogWatcher::Exit(wxDialog* dialog) {
    if (dialog == m_current)
        m_current = nullptr;
}

// Copies a rectangle of the root window, which includes whatever overlaps it on the screen, into a
// wxImage and writes that as PNG. The environment variable takes precedence over the folder built
// into the program. With neither of them, an empty rectangle, no display or a failed write, the
// result is an empty string.
std::string SaveScreenshot(const wxRect& rect, const std::string& name) {
    const char* folder = std::getenv("ZEF_GUI_SCREENSHOTS");
#ifdef ZEF_GUI_SCREENSHOT_DIR
    if (!folder)
        folder = ZEF_GUI_SCREENSHOT_DIR;
#endif
    if (!folder || rect.IsEmpty())
        return std::string();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::string();
    XImage* shot = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height,
                             AllPlanes, ZPixmap);
    std::string path;
    if (shot) {
        wxImage image(rect.width, rect.height);
        unsigned char* out = image.GetData();
        for (int y = 0; y < rect.height; ++y) {
            for (int x = 0; x < rect.width; ++x, out += 3) {
                // The 24-bit screen keeps a pixel in 32 bits, blue first.
                const unsigned long pixel =
                    shot->bits_per_pixel == 32
                        ? *reinterpret_cast<const uint32_t*>(shot->data + y * shot->bytes_per_line + x * 4)
                        : XGetPixel(shot, x, y);
                // Takes the pixel apart into the red, green, blue byte order of wxImage:
                // 0x00FF8000 gives 255, 128, 0.
                out[0] = (pixel >> 16) & 0xFF;
                out[1] = (pixel >> 8) & 0xFF;
                out[2] = pixel & 0xFF;
            }
        }
        XDestroyImage(shot);
        // Creates missing parent folders as well.
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        path = std::string(folder) + "/" + name + ".png";
        if (!image.SaveFile(path, wxBITMAP_TYPE_PNG))
            path.clear();
    }
    XCloseDisplay(display);
    return path;
}

std::string SaveWindowScreenshot(wxWindow* window, const std::string& name) {
    // Raised and redrawn first, because the picture is taken from the screen and would otherwise
    // show a covering window or stale contents.
    window->Raise();
    window->Refresh();
    RunFor(0.3);
    return SaveScreenshot(window->GetScreenRect(), name);
}

namespace {

// GTK's calls, found in the GTK library wxWidgets has loaded (the program
// builds without GTK's headers).
struct GtkCalls {
    // Has the memory layout of GLib's GList, because GTK's own list is read through it; the order
    // of the fields must stay as it is.
    struct List {
        void* data;
        List* next;
        List* prev;
    };
    List* (*listToplevels)() = nullptr;
    void (*freeList)(List*) = nullptr;
    unsigned long (*aboutDialogType)() = nullptr;
    int (*isA)(void*, unsigned long) = nullptr;
    int (*visible)(void*) = nullptr;
    const char* (*name)(void*) = nullptr;
    const char* (*version)(void*) = nullptr;
    const char* (*comments)(void*) = nullptr;
    const char* (*copyright)(void*) = nullptr;
    void* (*gdkWindow)(void*) = nullptr;
    void (*origin)(void*, int*, int*) = nullptr;
    int (*width)(void*) = nullptr;
    int (*height)(void*) = nullptr;
    void (*present)(void*) = nullptr;

    template <typename F>
    static void Find(F& call, const char* name) {
        // dlsym gives null for a name that no loaded library has, and Complete() checks for that
        // before the pointers are used.
        call = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }
    GtkCalls() {
        Find(listToplevels, "gtk_window_list_toplevels");
        Find(freeList, "g_list_free");
        Find(aboutDialogType, "gtk_about_dialog_get_type");
        Find(isA, "g_type_check_instance_is_a");
        Find(visible, "gtk_widget_get_visible");
        Find(name, "gtk_about_dialog_get_program_name");
        Find(version, "gtk_about_dialog_get_version");
        Find(comments, "gtk_about_dialog_get_comments");
        Find(copyright, "gtk_about_dialog_get_copyright");
        Find(gdkWindow, "gtk_widget_get_window");
        Find(origin, "gdk_window_get_origin");
        Find(width, "gdk_window_get_width");
        Find(height, "gdk_window_get_height");
        Find(present, "gtk_window_present");
    }
    bool Complete() const {
        return listToplevels && freeList && aboutDialogType && isA && visible && name && version && comments &&
               copyright && gdkWindow && origin && width && height && present;
    }
};

wxString FromGtk(const char* text) { return text ? wxString::FromUTF8(text) : wxString(); }

// The lookup runs once, at the first call. That call has to come after GTK is loaded, since a
// pointer not found then stays null.
const GtkCalls& Gtk() {
    static const GtkCalls gtk;
    return gtk;
}

// Each visible about box of GTK's.
std::vector<void*> AboutBoxWidgets() {
    const GtkCalls& gtk = Gtk();
    std::vector<void*> widgets;
    if (!gtk.Complete())
        return widgets;
    GtkCalls::List* windows = gtk.listToplevels();
    for (GtkCalls::List* item = windows; item; item = item->next)
        if (gtk.isA(item->data, gtk.aboutDialogType()) && gtk.visible(item->data))
            widgets.push_back(item->data);
    // The list belongs to the caller and is freed here; the widgets in it still belong to GTK, so
    // the returned pointers hold good only while those boxes exist.
    gtk.freeList(windows);
    return widgets;
}

}  // namespace

void FocusNativeAboutBoxes() {
    // An incomplete set of GTK calls yields an empty list, so present is not called through a null
    // pointer.
    for (void* widget : AboutBoxWidgets())
        Gtk().present(widget);
    RunFor(0.1);
}

std::vector<NativeAboutBox> NativeAboutBoxes() {
    const GtkCalls& gtk = Gtk();
    std::vector<NativeAboutBox> boxes;
    for (void* widget : AboutBoxWidgets()) {
        NativeAboutBox box;
        box.name = FromGtk(gtk.name(widget));
        box.version = FromGtk(gtk.version(widget));
        box.comments = FromGtk(gtk.comments(widget));
        box.copyright = FromGtk(gtk.copyright(widget));
        // A widget that has no GDK window yet leaves the rectangle empty, while its texts are
        // still reported.
        if (void* window = gtk.gdkWindow(widget)) {
            int x = 0, y = 0;
            gtk.origin(window, &x, &y);
            box.rect = wxRect(x, y, gtk.width(window), gtk.height(window));
        }
        boxes.push_back(box);
    }
    return boxes;
}

// Goes through the direct children of the X root window and leaves out those that are not
// viewable. X does not tell which wxWidgets window a child belongs to, so a child counts as the
// program's own when its rectangle equals that of a shown top-level window exactly.
std::vector<wxRect> ForeignTopLevelWindows() {
    std::vector<wxRect> found;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return found;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            const wxRect rect(attributes.x, attributes.y, attributes.width, attributes.height);
            bool ours = false;
            for (wxWindow* window : wxTopLevelWindows)
                ours = ours || (window->IsShown() && window->GetScreenRect() == rect);
            // Windows one pixel wide or high are passed over, as they show nothing a person could
            // see as a dialog.
            if (!ours && rect.width > 1 && rect.height > 1)
                found.push_back(rect);
        }
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return found;
}

}  // namespace gui_test
