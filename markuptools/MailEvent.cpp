/*
 * Defines the mail event type and builds its events; Clone returns a heap copy made by the copy
 * constructor.
 */
#include "markuptools/MailEvent.h"

namespace vantorel::markuptools {

wxDEFINE_EVENT(KVX_MAIL_EVENT, wxKVXMailEvent);

wxKVXMailEvent::wxKVXMailEvent(int id, int kind, const toolkit::String& path)
    : wxNotifyEvent(KVX_MAIL_EVENT, id), kind_(kind), path_(path) {}

wxEvent* wxKVXMailEvent::Clone() const { return new wxKVXMailEvent(*this); }

} // namespace vantorel::markuptools
