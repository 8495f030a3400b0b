/*
 * Queues a heap-made event, which wx then owns and deletes, and counts it once the handler's
 * thread dispatches it.
 */
#include "webkit/WebEvent.h"

namespace vantorel::webkit {

wxDEFINE_EVENT(KVX_WEB_EVENT, wxKVXWebEvent);

wxKVXWebEvent::wxKVXWebEvent(int value, const wxString& text)
    : wxNotifyEvent(KVX_WEB_EVENT, 0), value_(value), text_(text.Clone()) {}

wxEvent* wxKVXWebEvent::Clone() const {
    auto* copy = new wxKVXWebEvent(*this);
    // A deep copy, so that the two events share no string buffer across threads.
    copy->text_ = text_.Clone();
    return copy;
}

KVXWebEventHandler::KVXWebEventHandler() { Bind(KVX_WEB_EVENT, &KVXWebEventHandler::onWebEvent, this); }

void KVXWebEventHandler::queueWebEvent() { QueueEvent(new wxKVXWebEvent(1, wxString())); }

void KVXWebEventHandler::onWebEvent(wxKVXWebEvent& /*event*/) { ++handled_; }

} // namespace vantorel::webkit
