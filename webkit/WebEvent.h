#pragma once
// The event a stored upload queues for the user-interface thread, and the
// event handler that receives it. Workers only queue the event (QueueEvent
// is safe on any thread); it is handled later on the user-interface thread.

#include <wx/event.h>
#include <wx/string.h>

#include <atomic>

namespace vantorel::webkit {

class wxKVXWebEvent;
wxDECLARE_EVENT(KVX_WEB_EVENT, wxKVXWebEvent);

// Id 0; carries an int (1 for a stored upload) and a text (empty).
class wxKVXWebEvent : public wxNotifyEvent {
public:
    explicit wxKVXWebEvent(int value = 1, const wxString& text = wxString());

    int value() const { return value_; }
    const wxString& text() const { return text_; }
    wxEvent* Clone() const override;

private:
    int value_;
    wxString text_;
};

// Receives the web events; handling one only counts it, since new inbox
// files are announced by the inbox watcher.
class KVXWebEventHandler : public wxEvtHandler {
public:
    KVXWebEventHandler();

    // Queues a new event (int 1, empty text) for the user-interface thread; any thread.
    void queueWebEvent();
    // How many web events were handled so far.
    int handledCount() const { return handled_.load(); }

private:
    void onWebEvent(wxKVXWebEvent& event);

    std::atomic<int> handled_{0};
};

} // namespace vantorel::webkit
