// What the window tests share: running the program's event loop until
// something has happened, real input through the X server, modal dialogs
// answered by the test, wxWidgets' own assertions caught, and screenshots.
#pragma once

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/string.h>
#include <wx/window.h>

#include <functional>
#include <string>
#include <vector>

class wxCheckListBox;
class wxChoice;

namespace gui_test {

// Runs the event loop (the program's own: pending worker events, idle
// events, drawing) until `done` holds or `seconds` have passed. Returns
// whether `done` held.
bool RunUntil(const std::function<bool()>& done, double seconds = 30.0);
// Runs the event loop for a while, long enough for GTK to lay out and draw.
void RunFor(double seconds);

// Every assertion wxWidgets raised so far, on any thread; emptied by the call.
std::vector<std::string> TakeAssertions();
// Installs the handler that collects them (the program's own would show a
// dialog); done once by the test program's main.
void CollectAssertions();

// Real input, delivered by the X server (XTest) to whatever window is there.
void MoveMouseTo(const wxPoint& screenPoint);
void ClickAt(const wxPoint& screenPoint);
// A left click in the middle of the window.
void Click(wxWindow* window);
void PressKey(int keyCode, int modifiers = 0);
void TypeText(const wxString& text);
// Clicks the check box of a Streams line.
void ClickCheckBoxOf(wxCheckListBox* list, int index);
// Picks an entry of a choice control with the keyboard, as a person would.
void ChooseWithKeyboard(wxChoice* choice, const wxString& label);
// Raises a top-level window and gives it the keyboard.
void BringToFront(wxWindow* topLevel);

// While alive, every modal dialog the program shows is recorded and
// answered by `answer` (which may leave it shown by returning wxID_NONE);
// by default each is closed with wxID_OK.
class DialogWatcher : public wxModalDialogHook {
  public:
    struct Seen {
        std::string kind;  // the dialog's class name, e.g. "wxMessageDialog"
        wxString title;
        wxString message;  // for message dialogs
    };
    explicit DialogWatcher(std::function<int(wxDialog*)> answer = nullptr);
    ~DialogWatcher() override;

    const std::vector<Seen>& seen() const { return m_seen; }

  protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

  private:
    wxDialog* m_current = nullptr;
    std::function<int(wxDialog*)> m_answer;
    std::vector<Seen> m_seen;
};

// Saves what the screen shows in `rect` as <screenshot folder>/<name>.png,
// the folder given by ZEF_GUI_SCREENSHOTS. Returns the file's path, empty on
// failure.
std::string SaveScreenshot(const wxRect& rect, const std::string& name);
// The same for a top-level window, after letting it draw.
std::string SaveWindowScreenshot(wxWindow* window, const std::string& name);

// What a visible about box of GTK's own (the one wxAboutBox shows on this
// platform) says, read from GTK itself.
struct NativeAboutBox {
    wxString name, version, comments, copyright;
    wxRect rect;  // on the screen
};
std::vector<NativeAboutBox> NativeAboutBoxes();
// Gives each visible native about box the keyboard (as clicking on it does).
void FocusNativeAboutBoxes();

// The top-level X windows on the screen that are not wxWidgets windows of
// this program's (e.g. a native GTK dialog), with their rectangles.
std::vector<wxRect> ForeignTopLevelWindows();

}  // namespace gui_test
