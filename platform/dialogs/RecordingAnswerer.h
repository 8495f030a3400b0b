#pragma once
// A scripted answerer: records every question it is asked and answers from
// queues the script filled beforehand, else as a dismissing user would
// (platform::dismissAnswer; file dialogs cancelled). For tests of every
// folder and for scripted runs of the viewer program; install it with
// platform::ScopedAnswerer or platform::setAnswerer.
// Threads: one thread at a time (the asking thread is the user-interface
// thread); nothing is locked.

#include "platform/dialogs/Dialogs.h"

#include <deque>
#include <vector>

namespace platform {

class RecordingAnswerer : public DialogAnswerer {
public:
    // Answers for the next boxes and file dialogs, in order.
    void queueBoxAnswer(BoxAnswer answer) { boxAnswers_.push_back(answer); }
    void queueFileAnswer(FileDialogAnswer answer) { fileAnswers_.push_back(std::move(answer)); }

    // What was asked, oldest first.
    const std::vector<MessageBoxRequest>& boxes() const { return boxes_; }
    const std::vector<FileDialogRequest>& fileDialogs() const { return fileDialogs_; }
    void clear();

    BoxAnswer messageBox(const MessageBoxRequest& request) override;
    FileDialogAnswer fileDialog(const FileDialogRequest& request) override;

private:
    std::deque<BoxAnswer> boxAnswers_;
    std::deque<FileDialogAnswer> fileAnswers_;
    std::vector<MessageBoxRequest> boxes_;
    std::vector<FileDialogRequest> fileDialogs_;
};

} // namespace platform
