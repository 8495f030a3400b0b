#pragma once
// The event that carries a file noticed in the inbox from the inbox
// watcher's thread to the user-interface thread, and the plain event
// handler that receives it there. The watcher only queues the event
// (QueueEvent is safe on any thread); handlers bound to KVX_MAIL_EVENT run
// later on the user-interface thread, when wx processes pending events.

#include "toolkit/String.h"

#include <wx/event.h>

namespace vantorel::markuptools {

class wxKVXMailEvent;
// The mail event type, made once per process when the module loads.
wxDECLARE_EVENT(KVX_MAIL_EVENT, wxKVXMailEvent);

// A notice about one inbox file: a kind (kFileAdded: the file was added)
// and the file's full path. Clone copies both; copies may live on other
// threads than the original (String copies are thread-safe).
class wxKVXMailEvent : public wxNotifyEvent {
public:
    static constexpr int kFileAdded = 1;

    explicit wxKVXMailEvent(int id = 0, int kind = kFileAdded, const toolkit::String& path = toolkit::String());

    int kind() const { return kind_; }
    const toolkit::String& path() const { return path_; }
    wxEvent* Clone() const override;

private:
    int kind_;
    toolkit::String path_;
};

// Receives the mail events; its owner binds KVX_MAIL_EVENT to its handler.
class KVXMailEventHandler : public wxEvtHandler {
public:
    KVXMailEventHandler() = default;
};

} // namespace vantorel::markuptools
