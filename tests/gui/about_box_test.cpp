// The about box: what it says, and F1 opening it from any window of the
// program.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include "about_box.h"
#include "options_frame.h"
#include "support/gui_env.h"
#include "support/gui_fixture.h"
#include "support/window_finder.h"

namespace gui_test {
namespace {

// Opens the program's about box by key or menu, then reads the native window back as name,
// version, comments and screen rectangle. The F1 test also records the key presses a button in the
// settings window receives, to show which keys get that far. WaitForAboutBox must succeed before a
// test looks at the list of boxes. TearDown closes whatever is still open, so a test that stops
// early leaves no box for the next one.
class AboutBoxTest : public GuiTest {
  protected:
    void TearDown() override {
        CloseAboutBoxes();
        GuiTest::TearDown();
    }
    // Escape, with the pointer over the box, as a person closes it.
    static void CloseAboutBoxes() {
        // The list is read once, before the first Escape, so each position comes from that
        // snapshot.
        for (const NativeAboutBox& box : NativeAboutBoxes()) {
            MoveMouseTo(box.rect.GetPosition() + wxPoint(box.rect.width / 2, box.rect.height / 2));
            FocusNativeAboutBoxes();
            PressKey(WXK_ESCAPE);
        }
        RunUntil([] { return NativeAboutBoxes().empty(); }, 5);
    }
    static bool WaitForAboutBox() {
        return RunUntil([] { return !NativeAboutBoxes().empty(); }, 5);
    }
};

TEST_F(AboutBoxTest, F1WithTheSettingsWindowInFrontOpensTheMainWindowsAboutBox) {
    ProbedMainFrame* frame = new ProbedMainFrame;
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    frame->ChooseMenu("&File", "Settings");
    OptionsFrame* settings = FindChild<OptionsFrame>(frame);
    ASSERT_NE(settings, nullptr);
    RunFor(0.2);

    // The key reaches no control: the focused one never sees F1.
    wxButton* ok = FindChild<wxButton>(settings, "OK");
    ASSERT_NE(ok, nullptr);
    std::vector<int> keysSeen;
    ok->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        keysSeen.push_back(event.GetKeyCode());
        // Skip hands the key on to the button's normal handling; recording it doesn't consume it.
        event.Skip();
    });
    BringToFront(settings);
    ok->SetFocus();
    RunFor(0.1);
    PressKey(WXK_F1);
    ASSERT_TRUE(WaitForAboutBox()) << "F1 opened no about box";
    const std::vector<NativeAboutBox> boxes = NativeAboutBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].name, "ZEF Copy");
    EXPECT_EQ(boxes[0].version, AboutVersionText(CurrentVersions()));
    // The line above compares the box with the program's own function, so both could change
    // together; this literal pins the text itself.
    EXPECT_TRUE(boxes[0].version.StartsWith("2.4.0 (9111)\n\n"));
    EXPECT_EQ(boxes[0].comments, "\nConverter for ZEF files");
    SaveScreenshot(boxes[0].rect, "about_box");
    EXPECT_EQ(keysSeen, std::vector<int>{});

    CloseAboutBoxes();
    EXPECT_TRUE(NativeAboutBoxes().empty()) << "Escape did not close the about box";
    // Other keys still reach the control.
    BringToFront(settings);
    ok->SetFocus();
    RunFor(0.1);
    PressKey('A');
    // Shows that the handler does record keys; without it, the empty list after F1 would prove
    // nothing.
    EXPECT_TRUE(RunUntil([&] { return !keysSeen.empty(); }, 2));
    EXPECT_TRUE(NativeAboutBoxes().empty());
}

TEST_F(AboutBoxTest, HelpAboutOpensItToo) {
    ProbedMainFrame* frame = new ProbedMainFrame;
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    RunFor(0.1);
    frame->ChooseMenu("&Help", "&About");
    ASSERT_TRUE(WaitForAboutBox());
    EXPECT_EQ(NativeAboutBoxes()[0].name, "ZEF Copy");
}

}  // namespace
}  // namespace gui_test
