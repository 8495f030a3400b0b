#pragma once
// The answers a script queues for the plug-ins' file dialogs (`choose PATH`,
// `choose cancel`), installed as the process's scripted dialog answerer for
// the whole session. A file dialog takes the oldest queued answer and the
// transcript shows which dialog got it (its title and the chosen file's
// name); a file dialog with nothing queued,
// and every message box, go on to the answerer behind the script (the
// window answerer of a plug-in that shows real boxes, else the default
// one), so that `answer` still presses the buttons of real boxes.
//
// A chosen path is the dialog's one path (OpenMultiple too) with the
// dialog's preselected filter as the filter chosen.
//
// The viewer's own file dialogs (File > Open, Save As: host/ViewerCommands.h)
// take queued answers the same way; with none queued, the person at the
// display is asked while they have the session, and otherwise the dialog
// counts as cancelled ("not answered"), so that a script never waits on it.
// Thread: the user-interface thread only (it prints into the transcript);
// nothing is locked.

#include "host/ViewerCommands.h"
#include "host/hostrun/Transcript.h"
#include "platform/dialogs/Dialogs.h"

#include <deque>
#include <optional>
#include <string>

namespace hostrun {

class FileChoices : public platform::DialogAnswerer {
public:
    explicit FileChoices(Transcript& transcript) : transcript_(transcript) {}

    // The next file dialog chooses path; std::nullopt: it is cancelled.
    void queue(std::optional<std::string> path) { queued_.push_back(std::move(path)); }
    std::size_t queuedCount() const { return queued_.size(); }

    platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override;
    platform::FileDialogAnswer fileDialog(const platform::FileDialogRequest& request) override;
    std::optional<std::string> viewerFile(const host::FileRequest& request, bool personHasSession);

private:
    // The oldest queued answer, printed as the dialog's; the queue must not
    // be empty.
    std::optional<std::string> takeQueued(const std::string& title);

    Transcript& transcript_;
    std::deque<std::optional<std::string>> queued_;
};

} // namespace hostrun
