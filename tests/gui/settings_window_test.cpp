// The settings window: what it shows from the store, each change written to
// the settings file at once, and only entries picked from the rate list
// stored.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "config_store.h"
#include "options_frame.h"
#include "support/gui_env.h"
#include "support/gui_fixture.h"
#include "support/window_finder.h"

namespace gui_test {
namespace {

// One settings window and its controls, found by kind and label.
struct Settings {
    OptionsFrame* window = nullptr;
    wxCheckBox* override = nullptr;
    wxComboBox* rate = nullptr;
    wxCheckBox* fromZero = nullptr;
    wxButton* ok = nullptr;
};

class SettingsWindowTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        m_main = new ProbedMainFrame;
        wxTheApp->SetTopWindow(m_main);
        m_main->Show();
        RunFor(0.1);
    }

    // File, Settings in the main window: the newest settings window.
    Settings Open() {
        const size_t before = ChildrenOf<OptionsFrame>(m_main).size();
        m_main->ChooseMenu("&File", "Settings");
        Settings settings;
        const std::vector<OptionsFrame*> windows = ChildrenOf<OptionsFrame>(m_main);
        EXPECT_EQ(windows.size(), before + 1) << "each use of the menu opens one more window";
        if (windows.empty())
            return settings;
        settings.window = windows.back();
        settings.override = FindChild<wxCheckBox>(settings.window, "Override Frame rate");
        settings.rate = FindChild<wxComboBox>(settings.window);
        settings.fromZero = FindChild<wxCheckBox>(settings.window, "Start all streams from Zero");
        settings.ok = FindChild<wxButton>(settings.window, "OK");
        EXPECT_TRUE(settings.window->IsShown());
        RunFor(0.2);
        return settings;
    }

    // Picks an entry from the rate list with the keyboard.
    static void Pick(const Settings& settings, const wxString& entry) {
        BringToFront(settings.window);
        settings.rate->SetFocus();
        RunFor(0.1);
        wxUIActionSimulator().Select(entry);
        RunFor(0.1);
    }

    // OK, pressed with the mouse; the window goes.
    void PressOk(const Settings& settings) {
        BringToFront(settings.window);
        Click(settings.ok);
        EXPECT_TRUE(RunUntil([&] { return ChildrenOf<OptionsFrame>(m_main).empty(); }, 5))
            << "OK left the settings window open";
    }

    ProbedMainFrame* m_main = nullptr;
};

TEST_F(SettingsWindowTest, AnEmptyStoreShowsTheDefaults) {
    const Settings settings = Open();
    ASSERT_TRUE(settings.override && settings.rate && settings.fromZero && settings.ok);
    EXPECT_EQ(settings.window->GetTitle(), "");
    EXPECT_FALSE(settings.override->IsChecked());
    EXPECT_FALSE(settings.rate->IsEnabled());
    EXPECT_EQ(settings.rate->GetValue(), "25.00");
    EXPECT_EQ(settings.rate->GetStrings(), wxSplit("1,2,3,6,12.5,25,29.97", ','));
    EXPECT_TRUE(settings.fromZero->IsChecked());
    // Opening writes nothing.
    EXPECT_FALSE(wxFileExists(SettingsFilePath()));

    // Three panels, one above the other, each with its own row of controls.
    EXPECT_EQ(settings.window->GetWindowStyleFlag() & (wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL),
              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    const std::vector<wxPanel*> panels = ChildrenOf<wxPanel>(settings.window);
    ASSERT_EQ(panels.size(), 3u);
    struct Place {
        wxWindow* window;
        wxWindow* panel;
        const char* name;
        int flags;
    } places[] = {
        {settings.override, panels[0], "check", wxALL | wxALIGN_CENTER_VERTICAL},
        {settings.rate, panels[0], "comboBox", wxALL | wxALIGN_CENTER_VERTICAL},
        // Alone in a column, where vertical centring means nothing (and
        // wxWidgets refuses it).
        {settings.fromZero, panels[1], "check", wxALL},
        {settings.ok, panels[2], "button", wxALL | wxALIGN_CENTER_HORIZONTAL},
        {panels[0], settings.window, "panel", wxEXPAND | wxALL},
        {panels[1], settings.window, "panel", wxEXPAND | wxALL},
        {panels[2], settings.window, "panel", wxEXPAND | wxALL},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(place.window->GetParent(), place.panel);
        EXPECT_EQ(place.window->GetName(), place.name);
        ASSERT_NE(place.window->GetContainingSizer(), nullptr);
        const wxSizerItem* item = place.window->GetContainingSizer()->GetItem(place.window);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetProportion(), 0);
        EXPECT_EQ(item->GetFlag(), place.flags);
        EXPECT_EQ(item->GetBorder(), 5);
    }
    for (wxPanel* panel : panels)
        EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL));
    SaveWindowScreenshot(settings.window, "settings_window");
}

TEST_F(SettingsWindowTest, EachChangeIsInTheSettingsFileAtOnceAndShownWhenReopened) {
    Settings settings = Open();
    BringToFront(settings.window);
    Click(settings.override);
    ASSERT_TRUE(RunUntil([&] { return settings.override->IsChecked(); }, 5));
    EXPECT_EQ(StoredSetting("FPSOverride"), "1");
    EXPECT_TRUE(settings.rate->IsEnabled());
    // Still the default rate, and none stored until one is picked.
    EXPECT_EQ(settings.rate->GetValue(), "25.00");
    EXPECT_EQ(StoredSetting("FPSOverrideValue"), "<absent>");

    Pick(settings, "29.97");
    EXPECT_EQ(StoredSetting("FPSOverrideValue"), "29.97");
    Click(settings.fromZero);
    ASSERT_TRUE(RunUntil([&] { return !settings.fromZero->IsChecked(); }, 5));
    EXPECT_EQ(StoredSetting("StartAllStreamsFromZero"), "0");
    PressOk(settings);

    settings = Open();
    EXPECT_TRUE(settings.override->IsChecked());
    EXPECT_TRUE(settings.rate->IsEnabled());
    EXPECT_EQ(settings.rate->GetValue(), "29.97");
    EXPECT_FALSE(settings.fromZero->IsChecked());
    Pick(settings, "6");
    EXPECT_EQ(StoredSetting("FPSOverrideValue"), "6");
    // Switching the override off again keeps the rate, but greys it out.
    BringToFront(settings.window);
    Click(settings.override);
    ASSERT_TRUE(RunUntil([&] { return !settings.override->IsChecked(); }, 5));
    EXPECT_EQ(StoredSetting("FPSOverride"), "0");
    EXPECT_FALSE(settings.rate->IsEnabled());
    PressOk(settings);

    settings = Open();
    EXPECT_EQ(settings.rate->GetValue(), "6.00");
    EXPECT_FALSE(settings.override->IsChecked());
}

TEST_F(SettingsWindowTest, ARateTypedIntoTheFieldIsNotStored) {
    const Settings settings = Open();
    BringToFront(settings.window);
    Click(settings.override);
    ASSERT_TRUE(RunUntil([&] { return settings.rate->IsEnabled(); }, 5));
    settings.rate->SetFocus();
    settings.rate->SelectAll();
    RunFor(0.1);
    TypeText("50");
    ASSERT_TRUE(RunUntil([&] { return settings.rate->GetValue() == "50"; }, 5)) << settings.rate->GetValue();
    PressOk(settings);
    EXPECT_EQ(StoredSetting("FPSOverrideValue"), "<absent>");
    EXPECT_EQ(StoredSetting("FPSOverride"), "1");
}

TEST_F(SettingsWindowTest, TheStoreIsReadAndWrittenInItsGroupWhereverItsPathWas) {
    // Keys of the same names in another group, the store's path left there.
    wxConfigBase* store = ConfigStore();
    store->Write("/Elsewhere/FPSOverride", true);
    store->Write("/Elsewhere/FPSOverrideValue", "50");
    store->Write("/Elsewhere/StartAllStreamsFromZero", false);
    store->SetPath("/Elsewhere");

    const Settings settings = Open();
    EXPECT_EQ(store->GetPath(), "/Elsewhere");
    EXPECT_FALSE(settings.override->IsChecked());
    EXPECT_EQ(settings.rate->GetValue(), "25.00");
    EXPECT_TRUE(settings.fromZero->IsChecked());

    BringToFront(settings.window);
    Click(settings.fromZero);
    ASSERT_TRUE(RunUntil([&] { return !settings.fromZero->IsChecked(); }, 5));
    EXPECT_EQ(store->GetPath(), "/Elsewhere");
    EXPECT_EQ(StoredSetting("StartAllStreamsFromZero"), "0");
    store->SetPath("/");
}

TEST_F(SettingsWindowTest, SeveralWindowsShowWhatWasStoredWhenEachOpened) {
    const Settings first = Open();
    const Settings second = Open();
    ASSERT_NE(first.window, second.window);
    BringToFront(second.window);
    Click(second.fromZero);
    ASSERT_TRUE(RunUntil([&] { return !second.fromZero->IsChecked(); }, 5));
    EXPECT_TRUE(first.fromZero->IsChecked()) << "an open window keeps what it showed";
    const Settings third = Open();
    EXPECT_FALSE(third.fromZero->IsChecked());
    EXPECT_EQ(ChildrenOf<OptionsFrame>(m_main).size(), 3u);
    // Closing the main window takes its settings windows with it.
    m_main->Close();
    EXPECT_TRUE(RunUntil([] { return wxTopLevelWindows.empty(); }, 10));
}

}  // namespace
}  // namespace gui_test
