// The main window as the program starts it: title, size, every control in
// its initial state, the menus, the splitter's sash.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "main_app.h"
#include "support/gui_env.h"
#include "support/gui_fixture.h"
#include "support/scanned_window.h"
#include "support/window_finder.h"

namespace gui_test {
namespace {

class MainWindowTest : public GuiTest {};

TEST_F(MainWindowTest, StartsWithTheMainWindowShownAndEveryControlInItsFirstState) {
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
        EXPECT_EQ(button->IsEnabled(), button->GetLabel() == "Match Input") << button->GetLabel();
    }
    EXPECT_EQ(buttons, (std::vector<wxString>{"Match Input", "Start", "Stop"}));

    const std::vector<wxChoice*> choices = ChildrenOf<wxChoice>(frame);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0]->GetStrings(), wxSplit("ASF,AVI,JPG,MP4,ZEF", ','));
    EXPECT_EQ(choices[0]->GetStringSelection(), "AVI");

    for (wxGauge* gauge : ChildrenOf<wxGauge>(frame)) {
        EXPECT_EQ(gauge->GetRange(), 100);
        EXPECT_EQ(gauge->GetValue(), 0);
    }
    EXPECT_EQ(ChildrenOf<wxGauge>(frame).size(), 2u);

    const std::vector<wxCheckListBox*> streams = ChildrenOf<wxCheckListBox>(frame);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_TRUE(streams[0]->GetFont().IsFixedWidth());
    EXPECT_EQ(streams[0]->GetFont().GetPointSize(), wxNORMAL_FONT->GetPointSize());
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
    for (size_t m = 0; m < menus->GetMenuCount(); ++m)
        for (wxMenuItem* item : menus->GetMenu(m)->GetMenuItems())
            items.push_back(item->GetItemLabel());
    EXPECT_EQ(items, (std::vector<wxString>{"&Open Input File", "Settings", "&Quit", "&About"}));

    SaveWindowScreenshot(frame, "main_window_started");
}

// The sash is put at 200 pixels once the window has its size, and from then
// on it is the user's: dragged with the mouse it stays, and a window made
// wider shares the gain between the two lists.
TEST_F(MainWindowTest, TheSashStaysWhereTheUserPutsItAndSharesAWiderWindowEvenly) {
    ProbedMainFrame* frame = OpenMainWindow();
    wxSplitterWindow* splitter = frame->m_splitter;
    RunFor(0.2);
    ASSERT_EQ(splitter->GetSashPosition(), 200);

    const wxPoint grip =
        splitter->ClientToScreen(wxPoint(200 + splitter->GetSashSize() / 2, splitter->GetClientSize().y / 2));
    BringToFront(frame);
    wxUIActionSimulator mouse;
    MoveMouseTo(grip);
    mouse.MouseDown();
    RunFor(0.05);
    for (int step = 20; step <= 80; step += 20)
        MoveMouseTo(grip + wxPoint(step, 0));
    mouse.MouseUp();
    ASSERT_TRUE(RunUntil([&] { return splitter->GetSashPosition() != 200; }, 2)) << "the drag did not move the sash";
    RunFor(0.3);  // idle time: nothing puts the sash back
    EXPECT_NEAR(splitter->GetSashPosition(), 280, 2);

    const int before = splitter->GetSashPosition();
    frame->SetSize(wxSize(740, 480));
    ASSERT_TRUE(RunUntil([&] { return splitter->GetSize().x > 600; }, 5));
    RunFor(0.2);
    EXPECT_NEAR(splitter->GetSashPosition(), before + 50, 2);
}

}  // namespace
}  // namespace gui_test
