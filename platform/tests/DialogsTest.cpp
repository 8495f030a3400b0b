// The seam's choice of answerer, the dismissing answers and the recording
// answerer's script.
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/RecordingAnswerer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace platform;

namespace {

// The caption is the same for every request built here; the tests tell questions apart by their
// text.
MessageBoxRequest box(const std::string& text, BoxButtons buttons) {
    MessageBoxRequest request;
    request.caption = "Caption";
    request.text = text;
    request.buttons = buttons;
    return request;
}

} // namespace

// Nothing is installed here, so the seam has to answer by itself. The dismissing answer follows
// the buttons: Cancel where there is one, No for YesNo, and Ok where it is the sole choice.
TEST(DialogSeam, WithoutAnswerersEveryQuestionIsDismissed) {
    const struct {
        BoxButtons buttons;
        BoxAnswer answer;
    } cases[] = {
        {BoxButtons::Ok, BoxAnswer::Ok},
        {BoxButtons::OkCancel, BoxAnswer::Cancel},
        {BoxButtons::YesNo, BoxAnswer::No},
        {BoxButtons::YesNoCancel, BoxAnswer::Cancel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(showMessageBox(box("question", c.buttons)), c.answer) << boxAnswerName(c.answer);
    FileDialogRequest request;
    request.title = "Open";
    const FileDialogAnswer answer = showFileDialog(request);
    EXPECT_FALSE(answer.accepted);
    EXPECT_TRUE(answer.paths.empty());
}

// The two answerers are given different answers, so the value that comes back tells which one was
// asked: No can come from the script, Yes from the window answerer.
TEST(DialogSeam, ScriptedAnswererWinsOverTheWindowAnswerer) {
    RecordingAnswerer windowAnswerer;
    windowAnswerer.queueBoxAnswer(BoxAnswer::Yes);
    // The setter returns the answerer it replaces; null shows that no earlier test left one
    // behind.
    EXPECT_EQ(setWindowAnswerer(&windowAnswerer), nullptr);
    {
        RecordingAnswerer script;
        script.queueBoxAnswer(BoxAnswer::No);
        ScopedAnswerer scope(script);
        EXPECT_EQ(showMessageBox(box("to the script", BoxButtons::YesNo)), BoxAnswer::No);
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].text, "to the script");
        EXPECT_TRUE(windowAnswerer.boxes().empty());
    }
    // The scope's end leaves the window answerer in charge again.
    EXPECT_EQ(showMessageBox(box("to the windows", BoxButtons::YesNo)), BoxAnswer::Yes);
    ASSERT_EQ(windowAnswerer.boxes().size(), 1u);
    EXPECT_EQ(windowAnswerer.boxes()[0].text, "to the windows");
    // Takes the local answerer out before it is destroyed, and the returned pointer shows that the
    // script's scope had not displaced it.
    EXPECT_EQ(setWindowAnswerer(nullptr), &windowAnswerer);
}

// The script stays installed throughout but must not be asked: unscriptedAnswerer() goes past it,
// which the empty record at the end confirms.
TEST(DialogSeam, TheUnscriptedAnswererIsTheWindowAnswererElseTheDismissingOne) {
    RecordingAnswerer script;
    const ScopedAnswerer scope(script);
    // Without a window answerer: the default one, which dismisses.
    EXPECT_EQ(unscriptedAnswerer().messageBox(box("nobody", BoxButtons::YesNo)), BoxAnswer::No);
    EXPECT_FALSE(unscriptedAnswerer().fileDialog(FileDialogRequest{}).accepted);
    RecordingAnswerer windowAnswerer;
    windowAnswerer.queueBoxAnswer(BoxAnswer::Yes);
    setWindowAnswerer(&windowAnswerer);
    // Compares addresses, so the installed object itself is returned and not a wrapper around it.
    EXPECT_EQ(&unscriptedAnswerer(), &windowAnswerer);
    EXPECT_EQ(unscriptedAnswerer().messageBox(box("windows", BoxButtons::YesNo)), BoxAnswer::Yes);
    setWindowAnswerer(nullptr);
    EXPECT_TRUE(script.boxes().empty());
}

// Three boxes meet two queued answers and two file dialogs meet one, so the last question of each
// kind takes the empty-queue path: Cancel for YesNoCancel, and a default file answer that is not
// accepted.
TEST(DialogSeam, RecordingAnswererAnswersInOrderThenDismisses) {
    RecordingAnswerer script;
    script.queueBoxAnswer(BoxAnswer::Yes);
    script.queueBoxAnswer(BoxAnswer::No);
    FileDialogAnswer chosen;
    chosen.accepted = true;
    chosen.paths = {"/tmp/a.shp", "/tmp/b.shp"};
    chosen.filterIndex = 1;
    script.queueFileAnswer(chosen);
    ScopedAnswerer scope(script);

    EXPECT_EQ(showMessageBox(box("1", BoxButtons::YesNoCancel)), BoxAnswer::Yes);
    EXPECT_EQ(showMessageBox(box("2", BoxButtons::YesNoCancel)), BoxAnswer::No);
    EXPECT_EQ(showMessageBox(box("3", BoxButtons::YesNoCancel)), BoxAnswer::Cancel);

    FileDialogRequest request;
    request.kind = FileDialogKind::OpenMultiple;
    request.filter = "Shapefiles (*.shp)|*.shp|All files (*.*)|*.*";
    const FileDialogAnswer first = showFileDialog(request);
    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(first.paths, chosen.paths);
    EXPECT_EQ(first.filterIndex, 1);
    EXPECT_FALSE(showFileDialog(request).accepted);

    // The dismissed third box and second file dialog are on record too, not just the scripted
    // ones.
    ASSERT_EQ(script.boxes().size(), 3u);
    EXPECT_EQ(script.boxes()[2].text, "3");
    ASSERT_EQ(script.fileDialogs().size(), 2u);
    EXPECT_EQ(script.fileDialogs()[0].kind, FileDialogKind::OpenMultiple);
}

// RTLD_LOCAL keeps the module's symbols out of the global scope, yet its question must reach the
// answerer installed by this program. A module with an answerer slot of its own would miss the
// script and fail here.
TEST(DialogSeam, AModuleLoadedApartAsksTheProgramsAnswerer) {
    void* module = dlopen(VANTOREL_TEST_ASKING_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Ask = int (*)(const char*);
    const auto ask = reinterpret_cast<Ask>(dlsym(module, "askFromModule"));
    ASSERT_NE(ask, nullptr) << dlerror();
    {
        RecordingAnswerer script;
        script.queueBoxAnswer(BoxAnswer::Yes);
        ScopedAnswerer scope(script);
        EXPECT_EQ(static_cast<BoxAnswer>(ask("from the module")), BoxAnswer::Yes);
        ASSERT_EQ(script.boxes().size(), 1u);
        EXPECT_EQ(script.boxes()[0].caption, "Module");
        EXPECT_EQ(script.boxes()[0].text, "from the module");
    }
    // The script's scope has ended, so the same entry now gives No instead of the scripted Yes.
    EXPECT_EQ(static_cast<BoxAnswer>(ask("nobody scripted")), BoxAnswer::No);
    dlclose(module);
}
