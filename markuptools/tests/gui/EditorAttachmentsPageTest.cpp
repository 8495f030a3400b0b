// The editor's Attachments page on a loaded editor: hostile attachment names
// never write outside the temporary or the chosen folder, Save All writes
// shortcut files byte for byte, links reach the desktop only as allowed,
// and the buttons change the working copy. Boxes and file dialogs are
// answered by the fixture's recording answerer, opens by a recording
// shell opener.
#include "markuptools/editor/PinloreEditor.h"
#include "markuptools/tests/support/EditorFixture.h"

#include "platform/ShellOpen.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/TempDir.h"
#include "twx/Twixie.h"
#include "twx/TwxArchive.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/textdlg.h>

#include <cstring>

namespace {

namespace editor_id = vantorel::markuptools::editor_id;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::toolkit::String;
namespace twx = vantorel::twx;

std::string fileBytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(vantorel::toolkit::readWholeFile(path, bytes)) << path;
    return bytes;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class EditorAttachmentsPageTest : public markuptools_test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        list_ = dynamic_cast<wxListCtrl*>(editor()->FindWindow(editor_id::kAttachmentList));
        ASSERT_NE(list_, nullptr);
        // The chosen folder sits two levels down, so that "../../x" would
        // land in the watched base folder.
        chosen_ = base_.path().toStdString() + "a/b/chosen";
        ASSERT_TRUE(runCommand("mkdir -p " + shellQuoted(chosen_)).ok());
    }

    twx::Twixie& markup() { return *editor()->workingCopy(); }

    // An attachment of the working copy under name whose resource (stored
    // under location) holds bytes of the content type.
    twx::TwxAttachment* attach(const std::string& location, const std::string& name, const char* contentType,
                               const std::string& bytes) {
        auto* data = new unsigned char[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        EXPECT_TRUE(editor()->markupStore()->addResource(
            new twx::TwxResource(String(location), String(contentType), data, uint32_t(bytes.size()))));
        twx::TwxAttachment* attachment = markup().addAttachment(twx::TwxRef(String(location), String()));
        attachment->name = String(name);
        return attachment;
    }
    void addLink(const std::string& text) { twx::appendText(markup().links(), String(text)); }

    wxButton* button(int id) { return dynamic_cast<wxButton*>(editor()->FindWindow(id)); }
    void press(int id) {
        wxButton* pressed = button(id);
        ASSERT_NE(pressed, nullptr) << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(pressed);
        pressed->GetEventHandler()->ProcessEvent(event);
    }
    void select(long row) { list_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }
    void activate(long row) {
        select(row);
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list_->GetId());
        event.SetEventObject(list_);
        list_->GetEventHandler()->ProcessEvent(event);
    }
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        for (long row = 0; row < list_->GetItemCount(); ++row)
            texts.push_back((list_->GetItemText(row, 0) + " " + list_->GetItemText(row, 1)).utf8_string());
        return texts;
    }
    // Save All into the chosen folder.
    void saveAll() {
        answerer().queueFileAnswer({true, {chosen_}, 0});
        press(editor_id::kSaveAllButton);
    }
    std::string listing() { return runCommand("cd " + shellQuoted(base_.path().toStdString()) + " && find . | LC_ALL=C sort").output; }

    vantorel::toolkit::TempDir base_;
    std::string chosen_;
    wxListCtrl* list_ = nullptr;
    platform::RecordingShellOpener opener_;
    platform::ScopedShellOpener opening_{opener_};
};

// Names from someone's package: opening writes only into the editor's
// temporary folder and Save All only into the chosen one.
TEST_F(EditorAttachmentsPageTest, HostileNamesStayInsideTheirFolders) {
    const std::string absolute = base_.path().toStdString() + "abs-x";
    const std::vector<std::string> names = {"../../x", "/abs/y", absolute, "", ".", ".."};
    for (size_t i = 0; i < names.size(); ++i)
        attach("R" + std::to_string(i) + ".png", names[i], "image/png", "bytes " + std::to_string(i));
    editor()->fillAttachmentsPage();
    ASSERT_EQ(list_->GetItemCount(), long(names.size()));
    const std::string before = listing();

    for (long row = 0; row < long(names.size()); ++row)
        activate(row);
    ASSERT_EQ(opener_.opened().size(), names.size());
    const std::string temporary = folderOf(opener_.opened()[0]);
    std::vector<std::string> opened;
    for (const std::string& target : opener_.opened()) {
        EXPECT_EQ(folderOf(target), temporary);
        opened.push_back(nameOf(target));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"x.png", "y.png", "abs-x.png", "attachment-4.png",
                                                "attachment-5.png", "attachment-6.png"}));
    EXPECT_EQ(fileBytes(opener_.opened()[3]), "bytes 3");
    EXPECT_EQ(listing(), before);

    saveAll();
    EXPECT_EQ(runCommand("cd " + shellQuoted(chosen_) + " && LC_ALL=C ls -A").output,
              "abs-x\nattachment-4\nattachment-5\nattachment-6\nx\ny\n");
    EXPECT_EQ(fileBytes(chosen_ + "/x"), "bytes 0");
    EXPECT_EQ(listing(), before + "./a/b/chosen/abs-x\n./a/b/chosen/attachment-4\n./a/b/chosen/attachment-5\n"
                                  "./a/b/chosen/attachment-6\n./a/b/chosen/x\n./a/b/chosen/y\n");
    EXPECT_FALSE(runCommand("test -e /abs/y").ok());
    EXPECT_TRUE(answerer().boxes().empty());
}

// Links become "<sanitised link>.url" files holding two lines; notes get a
// name of their own; a declined overwrite skips that entry only.
TEST_F(EditorAttachmentsPageTest, SaveAllWritesShortcutsAndNotes) {
    const std::string longLink = "http://example.org/" + std::string(281, 'p');
    attach("N0", "", twx::resource_kinds::kTextNote, "unnamed note");
    attach("N1", "memo", twx::resource_kinds::kTextNote, "named note");
    addLink("http://a.b/c?d=e");
    addLink("README.URL");
    addLink(longLink);
    editor()->fillAttachmentsPage();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Attached Note", "Attached memo", "Linked http://a.b/c?d=e",
                                                "Linked README.URL", "Linked " + longLink}));
    EXPECT_TRUE(button(editor_id::kSaveAllButton)->IsEnabled());

    // A cancelled folder dialog writes nothing.
    press(editor_id::kSaveAllButton);
    EXPECT_EQ(runCommand("ls -A " + shellQuoted(chosen_)).output, "");

    saveAll();
    const std::string shortened = longLink.substr(longLink.size() - (260 - chosen_.size() - 1 - 4));
    const std::string shortenedName = shortened + ".url";
    const auto listed = runCommand("LC_ALL=C ls -A " + shellQuoted(chosen_)).output;
    EXPECT_EQ(listed, "PinloreNote-1.txt\nREADME.URL\nhttp___a.b_c_d=e.url\nmemo.txt\n" + shortenedName + "\n");
    EXPECT_EQ(runCommand("od -An -c " + shellQuoted(chosen_ + "/http___a.b_c_d=e.url")).output,
              runCommand("printf '[InternetShortcut]\\nURL=http://a.b/c?d=e\\n' | od -An -c").output);
    EXPECT_EQ(fileBytes(chosen_ + "/README.URL"), "[InternetShortcut]\nURL=README.URL\n");
    EXPECT_EQ(fileBytes(chosen_ + "/" + shortenedName), "[InternetShortcut]\nURL=" + longLink + "\n");
    EXPECT_EQ(fileBytes(chosen_ + "/memo.txt"), std::string("named note"));
    EXPECT_TRUE(answerer().boxes().empty());

    // Everything exists now: No for the first note, Yes for every other.
    ASSERT_TRUE(runCommand("cd " + shellQuoted(chosen_) + " && echo old > PinloreNote-1.txt && echo old > memo.txt").ok());
    answerer().queueBoxAnswer(platform::BoxAnswer::No);
    for (int i = 0; i < 4; ++i)
        answerer().queueBoxAnswer(platform::BoxAnswer::Yes);
    saveAll();
    ASSERT_EQ(answerer().boxes().size(), 5u);
    EXPECT_EQ(answerer().boxes()[0].caption, "Save Attachment");
    EXPECT_EQ(answerer().boxes()[4].caption, "Save Link");
    EXPECT_EQ(fileBytes(chosen_ + "/PinloreNote-1.txt"), "old\n");
    EXPECT_EQ(fileBytes(chosen_ + "/memo.txt"), "named note");
}

// A web address opens at once; anything else only after a question that
// shows the whole text; a failed open tells the user.
TEST_F(EditorAttachmentsPageTest, LinksOpenAsAllowed) {
    addLink("http://127.0.0.1:8/x");
    addLink("file:///bin/x\nsecond line");
    editor()->fillAttachmentsPage();

    activate(0);
    EXPECT_EQ(opener_.opened(), std::vector<std::string>{"http://127.0.0.1:8/x"});
    EXPECT_TRUE(answerer().boxes().empty());

    activate(1);  // dismissed: No
    EXPECT_EQ(opener_.opened().size(), 1u);
    ASSERT_EQ(answerer().boxes().size(), 1u);
    EXPECT_NE(answerer().boxes()[0].text.find("file:///bin/x\nsecond line"), std::string::npos);
    EXPECT_EQ(answerer().boxes()[0].defaultButton, 1);
    answerer().queueBoxAnswer(platform::BoxAnswer::Yes);
    activate(1);
    EXPECT_EQ(opener_.opened().back(), "file:///bin/x\nsecond line");

    opener_.queueAnswer(false);
    activate(0);
    ASSERT_EQ(answerer().boxes().size(), 3u);
    EXPECT_EQ(answerer().boxes()[2].caption, "Error");
    EXPECT_EQ(answerer().boxes()[2].text,
              "When Adobe's Protected Mode is enabled, you may not be able to access links or open attachments.\n\n"
              "The desktop could not open:\nhttp://127.0.0.1:8/x");
}

// An attachment whose bytes cannot be written asks whether to remove the
// reference and opens nothing, whatever the answer.
TEST_F(EditorAttachmentsPageTest, UnwritableAttachmentAsksFileNotFound) {
    markup().addAttachment(twx::TwxRef(String("missing.png"), String()))->name = "gone.png";
    attach("R.png", "kept.png", "image/png", "x");
    editor()->fillAttachmentsPage();

    activate(0);  // dismissed: No
    ASSERT_EQ(answerer().boxes().size(), 1u);
    EXPECT_EQ(answerer().boxes()[0].caption, "File not found");
    EXPECT_EQ(answerer().boxes()[0].text,
              "The attached file cannot be found. Do you want to remove this reference to it?");
    EXPECT_EQ(list_->GetItemCount(), 2);
    answerer().queueBoxAnswer(platform::BoxAnswer::Yes);
    activate(0);
    EXPECT_TRUE(opener_.opened().empty());
    EXPECT_EQ(rows(), std::vector<std::string>{"Attached kept.png"});
    EXPECT_EQ(markup().attachments().count(), 1u);
    EXPECT_TRUE(editor()->isModified());
}

// Link inserts above the selected row and appends to the markup's links;
// an emptied text adds nothing; Remove takes one of two equal links.
TEST_F(EditorAttachmentsPageTest, LinkAndRemoveChangeTheWorkingCopy) {
    addLink("http://twice");
    addLink("http://twice");
    editor()->fillAttachmentsPage();
    EXPECT_FALSE(editor()->isModified());

    select(1);
    vantorel::testing::whenModalDialogShown([](wxDialog& shown) {
        auto* entry = dynamic_cast<wxTextEntryDialog*>(&shown);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetTitle(), "Add Link");
        EXPECT_EQ(entry->GetValue(), "http://");
        entry->EndModal(wxID_OK);
    });
    press(editor_id::kLinkButton);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Linked http://twice", "Linked http://", "Linked http://twice"}));
    ASSERT_EQ(markup().links().count(), 3u);
    EXPECT_EQ(*markup().links().itemAt(2), "http://");
    EXPECT_TRUE(editor()->isModified());

    vantorel::testing::whenModalDialogShown([](wxDialog& shown) {
        dynamic_cast<wxTextEntryDialog&>(shown).SetValue("");
        shown.EndModal(wxID_OK);
    });
    press(editor_id::kLinkButton);
    EXPECT_EQ(markup().links().count(), 3u);

    select(0);
    press(editor_id::kRemoveButton);
    EXPECT_EQ(markup().links().count(), 2u);
    EXPECT_EQ(*markup().links().itemAt(0), "http://twice");
    for (int i = 0; i < 2; ++i) {
        select(0);
        press(editor_id::kRemoveButton);
    }
    EXPECT_EQ(list_->GetItemCount(), 0);
    EXPECT_TRUE(markup().links().isEmpty());
    EXPECT_FALSE(button(editor_id::kSaveAllButton)->IsEnabled());
}

// Attach puts the file's bytes into the markup store under the resource's
// id and the file's extension, and names the attachment after the file; an
// unreadable file changes nothing.
TEST_F(EditorAttachmentsPageTest, AttachAddsTheFileToTheStore) {
    const std::string file = base_.path().toStdString() + "photo.jpg";
    ASSERT_TRUE(runCommand("printf 'JPEG' > " + shellQuoted(file)).ok());
    const uint32_t resourcesBefore = editor()->markupStore()->archive().names().count();

    answerer().queueFileAnswer({true, {file}, 0});
    press(editor_id::kAttachButton);
    ASSERT_EQ(rows(), std::vector<std::string>{"Attached photo.jpg"});
    ASSERT_EQ(markup().attachments().count(), 1u);
    twx::TwxAttachment* attachment = markup().attachments().itemAt(0);
    EXPECT_EQ(attachment->name, "photo.jpg");
    const std::string location = attachment->ref.location().toStdString();
    EXPECT_EQ(editor()->markupStore()->archive().names().count(), resourcesBefore + 1);
    twx::TwxResource* resource = attachment->getResource();
    EXPECT_EQ(location, resource->id().toText().toStdString() + ".jpg");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(resource->data()), resource->size()), "JPEG");
    EXPECT_TRUE(editor()->isModified());
    EXPECT_TRUE(button(editor_id::kSaveAllButton)->IsEnabled());

    answerer().queueFileAnswer({true, {base_.path().toStdString() + "absent.jpg"}, 0});
    press(editor_id::kAttachButton);
    ASSERT_EQ(answerer().boxes().size(), 1u);
    EXPECT_EQ(answerer().boxes()[0].caption, "Problem adding attachment");
    EXPECT_EQ(answerer().boxes()[0].icon, platform::BoxIcon::Error);
    EXPECT_EQ(markup().attachments().count(), 1u);
    EXPECT_EQ(editor()->markupStore()->archive().names().count(), resourcesBefore + 1);
}

// Unnamed notes opened are numbered by one counter for the whole process,
// from zero: the test runs in a program of its own, where no note was opened
// before, and opens notes in two editors one after the other.
class EditorNoteCounter : public EditorAttachmentsPageTest {
protected:
    // Attaches `count` unnamed notes to the editor's working copy and opens
    // them in turn (the last rows of the list); the names they opened under.
    std::vector<std::string> openNotes(const std::string& editorName, int count) {
        for (int i = 0; i < count; ++i)
            attach("NOTE-" + editorName + std::to_string(i), "", twx::resource_kinds::kTextNote,
                   "note " + std::to_string(i));
        editor()->fillAttachmentsPage();
        std::vector<std::string> names;
        for (long row = list_->GetItemCount() - count; row < list_->GetItemCount(); ++row) {
            activate(row);
            names.push_back(nameOf(opener_.opened().back()));
        }
        EXPECT_EQ(fileBytes(opener_.opened().back()), "note " + std::to_string(count - 1));
        return names;
    }
};

TEST_F(EditorNoteCounter, NumbersFromZeroAndAnotherEditorGoesOnCounting) {
    if (!vantorel::testing::runningAlone()) {
        const std::string failure =
            vantorel::testing::failureOfTestAlone("EditorNoteCounter.NumbersFromZeroAndAnotherEditorGoesOnCounting");
        EXPECT_TRUE(failure.empty()) << failure;
        return;
    }
    EXPECT_EQ(openNotes("first", 2), (std::vector<std::string>{"PinloreNote-0.txt", "PinloreNote-1.txt"}));
    dropEditor();
    ASSERT_NO_FATAL_FAILURE(openEditor());
    list_ = dynamic_cast<wxListCtrl*>(editor()->FindWindow(editor_id::kAttachmentList));
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(openNotes("second", 1), std::vector<std::string>{"PinloreNote-2.txt"});
}

} // namespace
