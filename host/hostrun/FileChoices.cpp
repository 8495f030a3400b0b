/*
 * Answers file dialogs from one first-in, first-out queue, shared by the plug-ins' dialogs and the
 * viewer's own, so answers must be queued in the order the dialogs open. Both entry points test
 * for an empty queue before calling takeQueued, which removes the entry and prints it. They differ
 * in where a dialog goes when nothing is queued.
 */
#include "host/hostrun/FileChoices.h"

#include <filesystem>

namespace hostrun {

namespace {

// The last part of the path, as `save-as` prints it: the transcript stays the
// same whatever folder $OUT or the script's folder is.
std::string choiceName(const std::string& path) {
    std::filesystem::path name = std::filesystem::path(path).lexically_normal();
    // A trailing separator leaves an empty file name, so "out/plans/" steps up to "out/plans" and
    // prints "plans".
    if (!name.has_filename() && name.has_parent_path())
        name = name.parent_path();
    return name.filename().string();
}

} // namespace

platform::BoxAnswer FileChoices::messageBox(const platform::MessageBoxRequest& request) {
    return platform::unscriptedAnswerer().messageBox(request);
}

std::optional<std::string> FileChoices::takeQueued(const std::string& title) {
    // Moved out first, because pop_front destroys the element.
    std::optional<std::string> path = std::move(queued_.front());
    queued_.pop_front();
    transcript_.line("file dialog \"" + title + "\" " + (path ? "chose " + choiceName(*path) : "cancelled"));
    return path;
}

platform::FileDialogAnswer FileChoices::fileDialog(const platform::FileDialogRequest& request) {
    if (queued_.empty())
        return platform::unscriptedAnswerer().fileDialog(request);
    const std::optional<std::string> path = takeQueued(request.title);
    platform::FileDialogAnswer answer;
    if (!path)
        return answer;
    answer.accepted = true;
    answer.paths = {*path};
    answer.filterIndex = request.filterIndex;
    return answer;
}

std::optional<std::string> FileChoices::viewerFile(const host::FileRequest& request, bool personHasSession) {
    if (!queued_.empty())
        return takeQueued(request.title);
    if (personHasSession)
        return host::viewerAskDefaultFileChooser(request);
    transcript_.line("file dialog \"" + request.title + "\" not answered: cancelled");
    return std::nullopt;
}

} // namespace hostrun
