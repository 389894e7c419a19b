// The main window as the program starts it: title, size, every control in
// its initial state, the menus, the splitter's sash.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "main_app.h"
#include "support/gui_env.h"
#include "support/gui_fixture.h"
#include "support/scanned_window.h"
#include "support/window_finder.h"

namespace gui_test {
namespace {

// Checks the main window as the program builds it, as its sizers and styles arrange it, and as its
// splitter answers the mouse. The first test runs the application's own OnInit and finds the
// controls by walking the window tree, so it needs none of the frame's members. The other two open
// a ProbedMainFrame and read its members directly. Lists of labels, buttons, formats and menu
// items are compared whole, so a change of order fails as surely as a missing entry.
class MainWindowTest : public GuiTest {};

TEST_F(MainWindowTest, StartsWithTheMainWindowShownAndEveryControlInItsFirstState) {
    // wxEntryStart, which the tests' main calls, doesn't run OnInit, so the test has to call it to
    // get the window.
    ASSERT_TRUE(wxTheApp->OnInit());
    MainFrame* frame = dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "ZEF Copy");
    EXPECT_EQ(frame->GetSize(), wxSize(640, 480));
    RunFor(0.3);

    // Centred on the screen.
    const wxRect screen = wxDisplay(frame).GetGeometry();
    const wxRect rect = frame->GetScreenRect();
    // Compares midpoints, with 2 pixels of slack for rounding and placement. On a screen 1280
    // wide, a window 640 wide should have x near 320, as 320 + 320 = 640. The screen's own x and y
    // aren't added, so this counts on a display that begins at 0, 0.
    EXPECT_NEAR(rect.x + rect.width / 2, screen.width / 2, 2);
    EXPECT_NEAR(rect.y + rect.height / 2, screen.height / 2, 2);

    std::vector<wxString> labels;
    for (wxStaticText* text : ChildrenOf<wxStaticText>(frame))
        labels.push_back(text->GetLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{"Input File", "Files", "Streams", "Output File", "Output Format"}));

    std::vector<wxString> buttons;
    for (wxButton* button : ChildrenOf<wxButton>(frame)) {
        if (dynamic_cast<wxFilePickerCtrl*>(button->GetParent()))
            continue;  // a picker's own "Browse" button
        buttons.push_back(button->GetLabel());
        // One comparison covers both cases: Match Input must be enabled, and any other button that
        // gets here must be disabled.
        EXPECT_EQ(button->IsEnabled(), button->GetLabel() == "Match Input") << button->GetLabel();
    }
    EXPECT_EQ(buttons, (std::vector<wxString>{"Match Input", "Start", "Stop"}));

    const std::vector<wxChoice*> choices = ChildrenOf<wxChoice>(frame);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0]->GetStrings(), wxSplit("ASF,AVI,JPG,MP4,ZEF", ','));
    // AVI is the second entry, so a choice that merely selected its first item would fail here.
    EXPECT_EQ(choices[0]->GetStringSelection(), "AVI");

    for (wxGauge* gauge : ChildrenOf<wxGauge>(frame)) {
        EXPECT_EQ(gauge->GetRange(), 100);
        EXPECT_EQ(gauge->GetValue(), 0);
    }
    // The loop above would pass with no gauges at all; the count makes sure that both were
    // checked.
    EXPECT_EQ(ChildrenOf<wxGauge>(frame).size(), 2u);

    const std::vector<wxCheckListBox*> streams = ChildrenOf<wxCheckListBox>(frame);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0]->GetFont().IsFixedWidth());
    EXPECT_EQ(streams[0]->GetFont().GetPointSize(), wxNORMAL_FONT->GetPointSize());
    // wxCheckListBox derives from wxListBox, so this walk meets the Streams list as well as the
    // Files list. Comparing pointers expects the first to be enabled and the other disabled.
    for (wxListBox* list : ChildrenOf<wxListBox>(frame))
        EXPECT_EQ(list->IsEnabled(), list == streams[0]) << "the Files list is for display only";

    const std::vector<wxSplitterWindow*> splitters = ChildrenOf<wxSplitterWindow>(frame);
    ASSERT_EQ(splitters.size(), 1u);
    EXPECT_TRUE(splitters[0]->IsSplit());
    EXPECT_EQ(splitters[0]->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(splitters[0]->GetSashPosition(), 200);

    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "");

    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_EQ(menus->GetMenuCount(), 2u);
    EXPECT_EQ(menus->GetMenuLabel(0), "&File");
    EXPECT_EQ(menus->GetMenuLabel(1), "&Help");
    std::vector<wxString> items;
    // Flattens the menus into one list, in menu order and then item order, so an item moved to the
    // other menu can show up as a changed sequence.
    for (size_t m = 0; m < menus->GetMenuCount(); ++m)
        for (wxMenuItem* item : menus->GetMenu(m)->GetMenuItems())
            items.push_back(item->GetItemLabel());
    EXPECT_EQ(items, (std::vector<wxString>{"&Open Input File", "Settings", "&Quit", "&About"}));

    SaveWindowScreenshot(frame, "main_window_started");
}

// Each control's window name, style, and place in its row: proportion,
// flags and the 5-pixel border; each row's place in the window.
TEST_F(MainWindowTest, EveryControlHasItsNameStyleAndPlaceInItsRow) {
    ProbedMainFrame* frame = OpenMainWindow();
    // Masking first means these bits must all be set, while other style bits are left unchecked.
    EXPECT_EQ(frame->GetWindowStyleFlag() & (wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxWANTS_CHARS),
              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL | wxWANTS_CHARS);
    EXPECT_EQ(frame->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    const int allCentred = wxALL | wxALIGN_CENTER_VERTICAL;
    const int expandAll = wxEXPAND | wxALL;
    // As -1 has every bit set, it can't be mistaken for a real combination of sizer flags.
    const int noSizer = -1;
    // What one control must look like. The style holds only the bits that must be present, so 0
    // demands nothing, while proportion and flags must match the sizer item exactly.
    struct Control {
        wxWindow* window;
        const char* name;
        long style;
        int proportion;
        int flags;  // noSizer: the window is placed by its parent, not a sizer
    } controls[] = {
        {frame->m_inputLabel, "staticText", 0, 0, allCentred},
        {frame->m_inputPicker, "filepicker", wxFLP_USE_TEXTCTRL | wxFLP_OPEN | wxFLP_FILE_MUST_EXIST, 1, expandAll},
        {frame->m_splitter, "splitter", wxSP_3D, 1, wxEXPAND},
        {frame->m_filesPanel, "panel", wxTAB_TRAVERSAL, 0, noSizer},
        {frame->m_filesLabel, "staticText", 0, 0, wxALL},
        {frame->m_filesList, "listBox", 0, 1, expandAll},
        {frame->m_streamsPanel, "panel", wxTAB_TRAVERSAL, 0, noSizer},
        {frame->m_streamsLabel, "staticText", 0, 0, wxALL},
        {frame->m_streamsList, "listBox", wxLB_MULTIPLE | wxLB_NEEDED_SB, 1, expandAll},
        {frame->m_outputLabel, "staticText", 0, 0, allCentred},
        {frame->m_outputPicker, "filepicker", wxFLP_USE_TEXTCTRL | wxFLP_SAVE | wxFLP_OVERWRITE_PROMPT, 1, expandAll},
        {frame->m_matchInputButton, "button", 0, 0, wxALL},
        {frame->m_formatLabel, "staticText", wxALIGN_RIGHT, 0, allCentred},
        {frame->m_formatChoice, "choice", 0, 0, wxALL},
        // Placed at the right by the row's stretch spacers; wxWidgets
        // refuses a right alignment in a horizontal row.
        {frame->m_startButton, "button", 0, 0, wxALL},
        {frame->m_stopButton, "button", 0, 0, wxALL},
        {frame->m_progressGauge, "gauge", wxGA_HORIZONTAL | wxGA_SMOOTH, 0, expandAll},
        {frame->m_fileGauge, "gauge", wxGA_HORIZONTAL | wxGA_SMOOTH, 0, expandAll},
        {frame->m_logText, "text", wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH, 1, expandAll},
        {frame->m_statusBar, "status_line", wxSTB_SIZEGRIP, 0, noSizer},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.window, nullptr);
        EXPECT_EQ(c.window->GetName(), c.name);
        EXPECT_EQ(c.window->GetWindowStyleFlag() & c.style, c.style);
        wxSizer* row = c.window->GetContainingSizer();
        // The splitter places its two panels and the frame places its status bar, so these windows
        // must belong to no sizer; the item checks below would have nothing to look at.
        if (c.flags == noSizer) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        const wxSizerItem* item = row->GetItem(c.window);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetProportion(), c.proportion);
        EXPECT_EQ(item->GetFlag(), c.flags);
        EXPECT_EQ(item->GetBorder(), 5);
    }
    // The table can only demand bits that are set, so the absence of multiple selection in the
    // Files list needs its own check.
    EXPECT_FALSE(frame->m_filesList->HasFlag(wxLB_MULTIPLE) || frame->m_filesList->HasFlag(wxLB_EXTENDED));

    // The rows, top to bottom: each stretches across; the lists take twice
    // the height the log takes.
    wxSizer* root = frame->GetSizer();
    ASSERT_NE(root, nullptr);
    // A row is identified by the sizer that holds one of its controls, so the frame needs no
    // member for the row itself. The array's order is the expected order from the top.
    struct Row {
        wxSizer* sizer;
        int proportion;
    } rows[] = {
        {frame->m_inputLabel->GetContainingSizer(), 0},
        {frame->m_splitter->GetContainingSizer(), 2},
        {frame->m_outputLabel->GetContainingSizer(), 0},
        {frame->m_formatLabel->GetContainingSizer(), 0},
    };
    for (size_t i = 0; i < WXSIZEOF(rows); ++i) {
        SCOPED_TRACE(i);
        const wxSizerItem* item = root->GetItem(rows[i].sizer);
        ASSERT_NE(item, nullptr);
        // The position among the root's children must equal the array index, which catches swapped
        // rows. The const_cast is there only because IndexOf takes a non-const pointer; the item
        // isn't changed.
        EXPECT_EQ(root->GetChildren().IndexOf(const_cast<wxSizerItem*>(item)), static_cast<int>(i));
        EXPECT_EQ(item->GetProportion(), rows[i].proportion);
        EXPECT_EQ(item->GetFlag(), wxEXPAND);
        EXPECT_EQ(item->GetBorder(), 5);
    }
    // The format row: label, choice, two stretching spacers, Start, Stop.
    const wxSizerItemList& format = frame->m_formatLabel->GetContainingSizer()->GetChildren();
    ASSERT_EQ(format.size(), 6u);
    // With no minimum size and equal proportions, the two spacers split the row's spare width: 200
    // spare pixels give 100 to each, which pushes Start and Stop to the right edge.
    for (int i : {2, 3}) {
        const wxSizerItem* spacer = format[i];
        EXPECT_TRUE(spacer->IsSpacer());
        EXPECT_EQ(spacer->GetMinSize(), wxSize(0, 0));
        EXPECT_EQ(spacer->GetProportion(), 1);
        EXPECT_EQ(spacer->GetFlag(), wxEXPAND);
    }
    EXPECT_EQ(format[4]->GetWindow(), frame->m_startButton);
    EXPECT_EQ(format[5]->GetWindow(), frame->m_stopButton);
    // A gravity of 0.5 gives the left pane half of any change in width; the sash test below relies
    // on it.
    EXPECT_DOUBLE_EQ(frame->m_splitter->GetSashGravity(), 0.5);
    EXPECT_EQ(frame->m_splitter->GetWindow1(), frame->m_filesPanel);
    EXPECT_EQ(frame->m_splitter->GetWindow2(), frame->m_streamsPanel);
}

// The sash is put at 200 pixels once the window has its size, and from then
// on it is the user's: dragged with the mouse it stays, and a window made
// wider shares the gain between the two lists.
TEST_F(MainWindowTest, TheSashStaysWhereTheUserPutsItAndSharesAWiderWindowEvenly) {
    ProbedMainFrame* frame = OpenMainWindow();
    wxSplitterWindow* splitter = frame->m_splitter;
    RunFor(0.2);
    // The grip point below is worked out from 200, so a sash anywhere else would make the drag
    // miss it.
    ASSERT_EQ(splitter->GetSashPosition(), 200);

    // Aims at the middle of the sash: its left edge is at 200, so a sash 6 pixels wide is gripped
    // at x = 203, halfway down the splitter. The simulated mouse needs screen coordinates, hence
    // the conversion.
    const wxPoint grip =
        splitter->ClientToScreen(wxPoint(200 + splitter->GetSashSize() / 2, splitter->GetClientSize().y / 2));
    BringToFront(frame);
    wxUIActionSimulator mouse;
    MoveMouseTo(grip);
    mouse.MouseDown();
    RunFor(0.05);
    // Moves in four steps, to 20, 40, 60 and 80 pixels right of the grip, with the button held
    // throughout. The sash should end at 200 + 80 = 280.
    for (int step = 20; step <= 80; step += 20)
        MoveMouseTo(grip + wxPoint(step, 0));
    mouse.MouseUp();
    ASSERT_TRUE(RunUntil([&] { return splitter->GetSashPosition() != 200; }, 2)) << "the drag did not move the sash";
    RunFor(0.3);  // idle time: nothing puts the sash back
    EXPECT_NEAR(splitter->GetSashPosition(), 280, 2);

    // Uses the position actually reached, not 280, so the drag's slack of 2 pixels doesn't add to
    // that of the next check.
    const int before = splitter->GetSashPosition();
    frame->SetSize(wxSize(740, 480));
    ASSERT_TRUE(RunUntil([&] { return splitter->GetSize().x > 600; }, 5));
    RunFor(0.2);
    // The window grew from 640 to 740, and half of those 100 pixels goes to the left pane: a sash
    // at 280 should move to 330.
    EXPECT_NEAR(splitter->GetSashPosition(), before + 50, 2);
}

}  // namespace
}  // namespace gui_test
