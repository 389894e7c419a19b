/*
 * Keeps window tests apart from one another and lets them reach into the main window. SetUp
 * removes stored settings and old assertions, and TearDown closes the windows, waits until they
 * are gone and reports the assertions raised meanwhile. The probed frame takes menu choices by
 * label and lists the ids of commands it has recorded.
 */
#include "support/gui_fixture.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/wfstream.h>

#include "support/gui_env.h"

namespace gui_test {

void GuiTest::SetUp() {
    // Dropped before the file is removed, because a wxFileConfig writes its unsaved changes when
    // destroyed and would bring the file back.
    delete wxConfigBase::Set(nullptr);
    if (wxFileName::FileExists(SettingsFilePath()))
        wxRemoveFile(SettingsFilePath());
    TakeAssertions();
}

void GuiTest::TearDown() {
    for (wxWindow* window : wxTopLevelWindows)
        if (!window->GetParent())
            window->Close(true);
    // A closed window leaves this list when it is deleted, which happens while the event loop
    // runs. A failed expectation does not end the function, so the assertions below are still
    // reported.
    EXPECT_TRUE(RunUntil([] { return wxTopLevelWindows.empty(); }, 30)) << "a window stayed open";
    for (const std::string& assertion : TakeAssertions())
        ADD_FAILURE() << "wxWidgets assertion: " << assertion;
}

wxString GuiTest::SettingsFilePath() { return wxFileName(wxGetHomeDir(), ".zefcopy").GetFullPath(); }

wxString GuiTest::StoredSetting(const wxString& key) {
    if (!wxFileName::FileExists(SettingsFilePath()))
        return "<absent>";
    wxFileInputStream in(SettingsFilePath());
    // Parses the file afresh, so a setting the program holds in memory but has not yet written is
    // not seen.
    wxFileConfig file(in);
    wxString value;
    return file.Read("/Convert/" + key, &value) ? value : wxString("<absent>");
}

void ProbedMainFrame::ChooseMenu(const wxString& menu, const wxString& item) {
    const int id = m_menubar->FindMenuItem(menu, item);
    ASSERT_NE(id, wxNOT_FOUND) << menu << " / " << item;
    // Handled before ProcessWindowEvent returns, without opening the menu on the screen.
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

std::vector<int> ProbedMainFrame::SentIds(size_t from) const {
    std::vector<int> ids;
    for (size_t i = from; i < sent.size(); ++i)
        ids.push_back(sent[i].id);
    return ids;
}

}  // namespace gui_test
