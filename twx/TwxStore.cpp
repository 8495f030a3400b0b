/*
 * Brings a store to its starting state, tears it down, and supplies the format versions with an
 * ordering for them. Construction and later emptying both run through clear(), which drops the
 * tables and markups, then puts the built-in schemas, version 1.2 and the default coordinate
 * system in place. Each version constant is parsed on its first call and shared by reference
 * afterwards.
 */
#include "twx/TwxStore.h"

#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxBuiltinSchemas.h"
#include "twx/TwxCoordSysIndex.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStyle.h"

namespace vantorel::twx {

// The provider is made before the body runs because clear() dereferences it.
TwxStore::TwxStore()
    : TwxDataContainer(this), defaultCoordSys_(wgs84CoordSys()), provider_(new XmlTwixieProvider(this)) {
    clear();
}

TwxStore::~TwxStore() {
    // The markups refer to the tables: they go first.
    provider_.reset();
}

void TwxStore::clear() {
    schemas_.clear();
    // Remembered look-ups point at entries of the table just emptied, so they must go with it.
    forgetSchemaLookups();
    styles_.clear();
    provider_->clear();
    TwxDataContainer::clear();
    provider_->removeAllCollections();
    // No attachment is left to point into a replaced archive.
    retiredArchives_.clear();
    setStore(this);
    installTwixieSchemas(*this);
    installStoreSchemas(*this);
    version_ = store_versions::v1_2();
    // The coordinate systems were not emptied, so on a repeated clear() this finds the default
    // already stored under its id.
    if (defaultCoordSys_.type != TwxCoordSys::kNone)
        addCoordSys(defaultCoordSys_);
}

namespace store_versions {

const toolkit::VersionNumber& v0_0() {
    static const toolkit::VersionNumber version = toolkit::VersionNumber::parse("0.0");
    return version;
}
const toolkit::VersionNumber& v0_1() {
    static const toolkit::VersionNumber version = toolkit::VersionNumber::parse("0.1");
    return version;
}
const toolkit::VersionNumber& v1_0() {
    static const toolkit::VersionNumber version = toolkit::VersionNumber::parse("1.0");
    return version;
}
const toolkit::VersionNumber& v1_1() {
    static const toolkit::VersionNumber version = toolkit::VersionNumber::parse("1.1");
    return version;
}
const toolkit::VersionNumber& v1_2() {
    static const toolkit::VersionNumber version = toolkit::VersionNumber::parse("1.2");
    return version;
}

// The first differing part decides, compared as a number: 1.2 against 1.10 ties on major, then 2 <
// 10 gives -1.
int compare(const toolkit::VersionNumber& a, const toolkit::VersionNumber& b) {
    const uint16_t left[] = {a.major, a.minor, a.third, a.fourth};
    const uint16_t right[] = {b.major, b.minor, b.third, b.fourth};
    for (int part = 0; part < 4; ++part) {
        if (left[part] != right[part])
            return left[part] < right[part] ? -1 : 1;
    }
    return 0;
}

} // namespace store_versions

} // namespace vantorel::twx
