/*
 * Keeps the single georegistration in progress in a function-local static, made on first use, and
 * ends it by emptying the record before releasing the object.
 */
#include "libacro/ActiveRegistration.h"

namespace vantorel::libacro {

ActiveRegistration& activeRegistration() {
    static ActiveRegistration record;
    return record;
}

void releaseActiveRegistration() {
    ActiveRegistration& record = activeRegistration();
    if (!record.page)
        return;
    // The record is cleared before release() runs, so a nested call from there finds no page and
    // returns instead of releasing the object twice.
    record.page = host::PDPage();
    record.document = host::PDDoc();
    Georegistration* registration = record.registration;
    record.registration = nullptr;
    if (registration)
        registration->release();
}

} // namespace vantorel::libacro
