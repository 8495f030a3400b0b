#pragma once
// The event that carries the files that arrived in the inbox from the
// inbox arrivals' worker thread to the user-interface thread, and the plain
// event handler that receives it there. The worker only queues the event
// (QueueEvent is safe on any thread); handlers bound to KVX_MAIL_EVENT run
// later on the user-interface thread, when wx processes pending events.

#include "toolkit/String.h"

#include <wx/event.h>

#include <vector>

namespace vantorel::markuptools {

class wxKVXMailEvent;
// The mail event type, made once per process when the module loads.
wxDECLARE_EVENT(KVX_MAIL_EVENT, wxKVXMailEvent);

// A notice about inbox files: a kind (kFileAdded: the files were added)
// and the files' full paths, one batch of arrivals. Clone copies all; copies
// may live on other threads than the original (String copies are
// thread-safe).
class wxKVXMailEvent : public wxNotifyEvent {
public:
    static constexpr int kFileAdded = 1;

    explicit wxKVXMailEvent(int id = 0, int kind = kFileAdded, const toolkit::String& path = toolkit::String());
    wxKVXMailEvent(int id, int kind, std::vector<toolkit::String> paths);

    int kind() const { return kind_; }
    // The first path; empty when there is none.
    const toolkit::String& path() const { return path_; }
    const std::vector<toolkit::String>& paths() const { return paths_; }
    wxEvent* Clone() const override;

private:
    int kind_;
    toolkit::String path_;
    std::vector<toolkit::String> paths_;
};

// Receives the mail events; its owner binds KVX_MAIL_EVENT to its handler.
class KVXMailEventHandler : public wxEvtHandler {
public:
    KVXMailEventHandler() = default;
};

} // namespace vantorel::markuptools
