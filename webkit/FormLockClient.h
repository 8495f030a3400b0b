#pragma once
// Keeps the collaboration manager's form locks in step with the open
// documents: the forms used by a document's markups are locked while the
// document is open, unlocked when it closes, and locked again for every
// open document when the manager starts.
//
// The client observes the GUI event hub (DocOpenEvent, DocCloseEvent) and
// the collaboration-manager client (QmzStartStopEvent). A document's
// markups are those of the store under "__TWX_STORE" of its cached geo
// document; a document that is not cached has none to lock.
//
// Threads: document events and the queued manager-started event are
// handled on the user-interface thread; the start/stop notice arrives on
// the manager client's polling thread and is only queued (QueueEvent), so
// the document list is touched on the user-interface thread alone. Lock
// requests block the calling thread for one request each; their failures
// are ignored (the next start locks again).

#include "host/PDDoc.h"
#include "toolkit/Observer.h"

#include <wx/event.h>

#include <vector>

namespace vantorel::twx {
class TwxStore;
}
namespace vantorel::qmzkit {
class QmzClient;
}

namespace vantorel::webkit {

// The manager-started event: id 0, client data a heap byte (the new running
// state) that the handler frees.
wxDECLARE_EVENT(QMZ_MANAGER_STARTED, wxCommandEvent);

class Client : public wxEvtHandler, public toolkit::Observer {
public:
    // The process-wide client on QmzClient::instance() and the GUI event hub,
    // made on first use and destroyed at process exit.
    static Client& instance();

    // Attaches to both subjects; they must outlive the client, which
    // detaches from them when it ends.
    Client(qmzkit::QmzClient& manager, toolkit::Subject& hub);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void update(toolkit::Subject* source, toolkit::EventArgs* args) override;

    // Locks (or unlocks) the forms of every markup of the store, in store
    // order, once per markup that carries them; nothing when the manager
    // does not run or without a store.
    void setFormLocks(twx::TwxStore* store, bool lock);

    // The documents opened and not yet closed, in opening order.
    const std::vector<host::PDDoc>& documents() const { return documents_; }

private:
    void onManagerStarted(wxCommandEvent& event);

    qmzkit::QmzClient& manager_;
    toolkit::Subject& hub_;
    std::vector<host::PDDoc> documents_;
};

} // namespace vantorel::webkit
