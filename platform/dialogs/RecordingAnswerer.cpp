/*
 * Both question methods log the request before they look at their queue, so a question that finds
 * it empty still shows up in the record; clear() drops unused answers along with the log.
 */
#include "platform/dialogs/RecordingAnswerer.h"

namespace platform {

void RecordingAnswerer::clear() {
    boxAnswers_.clear();
    fileAnswers_.clear();
    boxes_.clear();
    fileDialogs_.clear();
}

BoxAnswer RecordingAnswerer::messageBox(const MessageBoxRequest& request) {
    boxes_.push_back(request);
    if (boxAnswers_.empty())
        return dismissAnswer(request.buttons);
    const BoxAnswer answer = boxAnswers_.front();
    boxAnswers_.pop_front();
    return answer;
}

FileDialogAnswer RecordingAnswerer::fileDialog(const FileDialogRequest& request) {
    fileDialogs_.push_back(request);
    if (fileAnswers_.empty())
        return FileDialogAnswer{};
    // Moved out first, because pop_front destroys the element.
    FileDialogAnswer answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return answer;
}

} // namespace platform
