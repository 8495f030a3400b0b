/*
 * Builds the mail event from one path or a batch, keeping path_ equal to the front of paths_, and
 * both empty when there is nothing to carry.
 */
#include "markuptools/collaboration/MailEvent.h"

#include <utility>

namespace vantorel::markuptools {

wxDEFINE_EVENT(KVX_MAIL_EVENT, wxKVXMailEvent);

wxKVXMailEvent::wxKVXMailEvent(int id, int kind, const toolkit::String& path)
    : wxNotifyEvent(KVX_MAIL_EVENT, id), kind_(kind), path_(path) {
    if (!path.isEmpty())
        paths_.push_back(path);
}

wxKVXMailEvent::wxKVXMailEvent(int id, int kind, std::vector<toolkit::String> paths)
    : wxNotifyEvent(KVX_MAIL_EVENT, id), kind_(kind), paths_(std::move(paths)) {
    if (!paths_.empty())
        path_ = paths_.front();
}

// AddPendingEvent queues the copy made here.
wxEvent* wxKVXMailEvent::Clone() const { return new wxKVXMailEvent(*this); }

} // namespace vantorel::markuptools
