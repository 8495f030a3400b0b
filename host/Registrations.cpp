#include "host/Registrations.h"

#include "host/RegistrationsImpl.h"

namespace host {

RegistrationCounts registrationCounts() {
    RegistrationCounts counts;
    counts.notificationProcs = detail::countNotifyProcs();
    counts.idleProcs = detail::countIdleProcs();
    detail::countToolsRecords(counts);
    counts.openDocuments = detail::countOpenDocuments();
    return counts;
}

} // namespace host
