/*
 * Routes each question to one of three answerers, chosen anew per call. Two atomic pointers hold
 * the installed ones: answererInCharge tries the scripted one, then unscriptedAnswerer tries the
 * window one and ends at a built-in object that logs and dismisses. The two are separate slots, so
 * removing the scripted answerer brings the window one back into charge.
 */
#include "platform/dialogs/Dialogs.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

// Shows nothing: a process without an installed answerer (no windows, no
// script) must never block on a question nobody can see.
class DismissingAnswerer : public DialogAnswerer {
public:
    BoxAnswer messageBox(const MessageBoxRequest& request) override {
        const BoxAnswer answer = dismissAnswer(request.buttons);
        std::fprintf(stderr, "message box \"%s\": %s -> %s\n", request.caption.c_str(),
                     request.text.c_str(), boxAnswerName(answer));
        return answer;
    }
    FileDialogAnswer fileDialog(const FileDialogRequest& request) override {
        std::fprintf(stderr, "file dialog \"%s\" -> Cancel\n", request.title.c_str());
        return FileDialogAnswer{};
    }
};

std::atomic<DialogAnswerer*> scripted{nullptr};
std::atomic<DialogAnswerer*> windows{nullptr};

DialogAnswerer& answererInCharge() {
    // One load serves both the test and the use, so a swap on another thread cannot turn the
    // checked pointer into null.
    if (DialogAnswerer* answerer = scripted.load())
        return *answerer;
    return unscriptedAnswerer();
}

} // namespace

DialogAnswerer& unscriptedAnswerer() {
    // Built on the first call, which C++ makes thread-safe, and kept until exit, so the fallback
    // needs no installing.
    static DismissingAnswerer dismissing;
    if (DialogAnswerer* answerer = windows.load())
        return *answerer;
    return dismissing;
}

DialogAnswerer* setAnswerer(DialogAnswerer* answerer) {
    return scripted.exchange(answerer);
}

DialogAnswerer* setWindowAnswerer(DialogAnswerer* answerer) {
    return windows.exchange(answerer);
}

BoxAnswer showMessageBox(const MessageBoxRequest& request) {
    return answererInCharge().messageBox(request);
}

FileDialogAnswer showFileDialog(const FileDialogRequest& request) {
    return answererInCharge().fileDialog(request);
}

BoxAnswer dismissAnswer(BoxButtons buttons) {
    // Both kinds with a Cancel button leave the switch for the shared return.
    switch (buttons) {
    case BoxButtons::Ok:
        return BoxAnswer::Ok;
    case BoxButtons::YesNo:
        return BoxAnswer::No;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
        break;
    }
    return BoxAnswer::Cancel;
}

const char* boxAnswerName(BoxAnswer answer) {
    switch (answer) {
    case BoxAnswer::Ok:
        return "OK";
    case BoxAnswer::Cancel:
        return "Cancel";
    case BoxAnswer::Yes:
        return "Yes";
    case BoxAnswer::No:
        return "No";
    }
    // Reached only by a value outside the enum; it keeps the result non-null for the "%s" in the
    // log line.
    return "?";
}

} // namespace platform
