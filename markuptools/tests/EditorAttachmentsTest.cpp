// The Attachments page's file names and files: untrusted attachment names
// and links stay plain names inside the chosen folder, shortcut files hold
// exactly two lines, and an existing file is replaced only after Yes.
#include "markuptools/editor/EditorAttachments.h"

#include "platform/dialogs/RecordingAnswerer.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/TempDir.h"

#include <gtest/gtest.h>

#include <wx/string.h>

using vantorel::toolkit::String;
namespace mt = vantorel::markuptools;

namespace {

// A failed read is recorded but does not stop the caller: ASSERT macros need a void function, so
// this one uses EXPECT and still returns what it has.
std::string fileBytes(const String& path) {
    std::string bytes;
    EXPECT_TRUE(vantorel::toolkit::readWholeFile(path, bytes)) << path.c_str();
    return bytes;
}

// A text of n characters: the digits 0-9 over and over.
std::string digits(unsigned n) {
    std::string text;
    for (unsigned i = 0; i < n; ++i)
        text += char('0' + i % 10);
    return text;
}

} // namespace

// The nine forbidden characters each become one underscore, so replacing never changes the length.
// Of 300 digits the first 40 are dropped, which keeps the end of a name, where its extension
// stands.
TEST(EditorAttachmentNames, SanitizeReplacesForbiddenCharactersAndKeepsTheLast260) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"http://example.org/a?b=c", "http___example.org_a_b=c"},
        {"\"*/:<>?\\|", "_________"},
        {"plain name.txt", "plain name.txt"},
        {digits(300), digits(300).substr(40)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mt::sanitizeFileName(String(c.text)).toStdString(), c.expected) << c.text;
    // Characters, not bytes: 270 two-byte characters keep 260 of them whole.
    std::string accented;
    for (int i = 0; i < 270; ++i)
        accented += "\xc3\xa9";
    // The text is 540 bytes. Dropping 10 characters removes 20 bytes and leaves 520, which is 260
    // characters; a limit counted in bytes would leave only 130 characters.
    EXPECT_EQ(mt::sanitizeFileName(String(accented)).toStdString(), accented.substr(20));
}

// Only the part after the last slash or backslash survives. When that part is empty, "." or "..",
// the name is built from the number passed in, here 3. A colon is no separator: "C:x" keeps both
// sides and becomes "C_x".
TEST(EditorAttachmentNames, UntrustedNamesBecomePlainFileNames) {
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"../../x", "x"},       {"/abs/x", "x"},  {"", "attachment-3"}, {".", "attachment-3"},
        {"..", "attachment-3"}, {"dir/", "attachment-3"}, {"a\\b", "b"}, {"C:x", "C_x"},
        {"report.pdf", "report.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mt::safeAttachmentFileName(c.name, 3).toStdString(), c.safe) << c.name;
}

TEST(EditorAttachmentNames, OpenedAndSavedNamesAddTheExtensionRules) {
    const String location("ID-1.jpg");
    // The location lends its extension only to a name that has none, so "photo.png" stays a PNG.
    // The true flag gives ".txt" instead, whatever the location says.
    EXPECT_EQ(mt::openedAttachmentFileName("photo", 1, false, location), "photo.jpg");
    EXPECT_EQ(mt::openedAttachmentFileName("photo.png", 1, false, location), "photo.png");
    EXPECT_EQ(mt::openedAttachmentFileName("memo", 1, true, location), "memo.txt");
    // Folders are cut off before the extension is added: "../.." ends in "..", falls back to
    // "attachment-2" and then takes ".jpg".
    EXPECT_EQ(mt::openedAttachmentFileName("../..", 2, false, location), "attachment-2.jpg");
    EXPECT_EQ(mt::openedAttachmentFileName("/etc/passwd", 2, false, location), "passwd.jpg");

    // Saving has two fallbacks: an empty name becomes a numbered note, while ".." becomes a
    // numbered attachment. With the flag false nothing is appended, so "data" stays without an
    // extension.
    EXPECT_EQ(mt::savedAttachmentFileName("", 4, true), "PinloreNote-4.txt");
    EXPECT_EQ(mt::savedAttachmentFileName("memo", 4, true), "memo.txt");
    EXPECT_EQ(mt::savedAttachmentFileName("data", 4, false), "data");
    EXPECT_EQ(mt::savedAttachmentFileName("..", 4, false), "attachment-4");
    EXPECT_EQ(mt::savedAttachmentFileName("../../x.txt", 4, true), "x.txt");
}

TEST(EditorAttachmentNames, LinkShortcutPathsStayInTheFolderWithinTheLimit) {
    const String folder("/tmp/links");
    // Unlike attachment names, a link is not cut at its last slash. Its separators turn into
    // underscores, so the dots of "../" remain as harmless text within one file name. The ".url"
    // ending is recognised ignoring case and is not added twice.
    EXPECT_EQ(mt::linkShortcutPath(folder, "http://a/b?c"), "/tmp/links/http___a_b_c.url");
    EXPECT_EQ(mt::linkShortcutPath(folder, "see.URL"), "/tmp/links/see.URL");
    EXPECT_EQ(mt::linkShortcutPath(folder, "../../../etc/cron.d/x"), "/tmp/links/.._.._.._etc_cron.d_x.url");
    // 300 characters: the name keeps its end, and the path its limit.
    const String longPath = mt::linkShortcutPath(folder, String(digits(300)));
    EXPECT_EQ(longPath.length(), mt::kMaxPathLength);
    // The folder with its slash takes 11 characters and ".url" takes 4, leaving 245 of the 260 for
    // the name. The first 55 digits are therefore dropped.
    const std::string expectedName = digits(300).substr(300 - (260 - 11 - 4)) + ".url";
    EXPECT_EQ(longPath.toStdString(), "/tmp/links/" + expectedName);
}

TEST(EditorAttachmentNames, OnlyWebAndMailAddressesOpenUnasked) {
    for (const char* link : {"http://127.0.0.1/x", "HTTPS://example.org", "mailto:a@b.c"})
        EXPECT_TRUE(mt::opensWithoutQuestion(link)) << link;
    // The scheme must match in full from the first character: a leading space or the longer
    // "httpx" is enough to require the question, and so is an empty link.
    for (const char* link : {"file:///bin/x", "/bin/sh", "ftp://x", " http://x", "httpx://x", "javascript:x", ""})
        EXPECT_FALSE(mt::opensWithoutQuestion(link)) << link;
}

TEST(EditorInternetShortcut, WritesTwoLinesWithoutControlCharacters) {
    vantorel::toolkit::TempDir folder;
    const String path = folder.path() + "a.url";
    ASSERT_TRUE(mt::writeInternetShortcut(path, "http://example.org/?q=1"));
    EXPECT_EQ(fileBytes(path), "[InternetShortcut]\nURL=http://example.org/?q=1\n");

    // A line break in a peer's link cannot add a line of its own.
    ASSERT_TRUE(mt::writeInternetShortcut(path, "http://x/\r\n[Other]\nURL=file:///bin/sh\t\x7f"));
    // Control characters are removed, not replaced, so the would-be section and second URL run on
    // in the same line. The exact comparison also shows that a second write replaces the earlier
    // contents.
    EXPECT_EQ(fileBytes(path), "[InternetShortcut]\nURL=http://x/[Other]URL=file:///bin/sh\n");

    // The parent folder is not created on demand; the failure comes back as false.
    EXPECT_FALSE(mt::writeInternetShortcut(folder.path() + "missing/a.url", "http://x"));
}

TEST(EditorConfirmOverwrite, AsksOnlyForAnExistingFileAndAgreesOnlyToYes) {
    vantorel::toolkit::TempDir folder;
    const String path = folder.path() + "there.txt";
    // The answerer is declared before the scope that refers to it, so it is destroyed after that
    // scope ends.
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);

    EXPECT_TRUE(mt::confirmOverwrite(path, nullptr, "Save Link"));
    EXPECT_TRUE(answerer.boxes().empty());

    // Any contents will do here, as the question depends only on the file being there.
    ASSERT_TRUE(mt::writeInternetShortcut(path, "x"));
    answerer.queueBoxAnswer(platform::BoxAnswer::No);
    EXPECT_FALSE(mt::confirmOverwrite(path, nullptr, "Save Link"));
    answerer.queueBoxAnswer(platform::BoxAnswer::Yes);
    EXPECT_TRUE(mt::confirmOverwrite(path, nullptr, "Save Link"));
    EXPECT_FALSE(mt::confirmOverwrite(path, nullptr, "Save Link"));  // dismissed: No

    // Three calls met an existing file, and each asked anew: an earlier Yes is not remembered. The
    // first call, made before the file existed, adds no box.
    ASSERT_EQ(answerer.boxes().size(), 3u);
    const platform::MessageBoxRequest& box = answerer.boxes()[0];
    EXPECT_EQ(box.caption, "Save Link");
    EXPECT_EQ(box.text, "The file '" + path.toStdString() + "' already exists. Do you want to overwrite it?");
    EXPECT_EQ(box.buttons, platform::BoxButtons::YesNo);
    EXPECT_EQ(box.icon, platform::BoxIcon::Question);
    EXPECT_EQ(box.defaultButton, 1);
}
