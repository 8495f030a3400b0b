#include "twx/Twixie.h"

#include "platform/UserIdentity.h"
#include "toolkit/Translate.h"
#include "twx/TwixieIdIndex.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxRef.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxTime.h"

#include <new>

namespace vantorel::twx {

using toolkit::String;

namespace {

// The schema id and the fields of "twx/twixie/1.2" (declared along its
// bases), made once: every markup reads and writes them several times, and a
// text made from a literal on each call costs an allocation.
struct BuiltInNames {
    String schema{schema_ids::kTwixie};
    String id{"id"};
    String user{"user"};
    String device{"device"};
    String producer{"producer"};
    String timestamp{"timestamp"};
};

const BuiltInNames& builtIn() {
    static const BuiltInNames names;
    return names;
}

const char* const kUuidReferencePrefix = "#TWXUUID-";

// The login name, read once: every new markup carries it, and looking it up
// reads the password database.
const String& loginName() {
    static const String name(platform::userName());
    return name;
}

// The fields of the built-in record that a new markup sets (its id, time
// stamp and user), remembered per thread: finding one by name walks the
// built-in schema's bases and compares names, three times a markup. Held
// while the store, its schema table and every schema's fields stay as
// they were (TwxStore::schemaTableStamp, TwxSchema::edition).
struct NewMarkupFields {
    const TwxStore* store = nullptr;
    uint64_t tableStamp = 0;
    uint64_t schemaEdition = 0;
    const TwxSchemaField* id = nullptr;
    const TwxSchemaField* user = nullptr;
    const TwxSchemaField* timestamp = nullptr;

    bool holdsFor(const TwxStore* store) const {
        return this->store == store && tableStamp == store->schemaTableStamp() &&
               schemaEdition == TwxSchema::edition();
    }
    const TwxSchemaField* fieldFor(const String& name) const {
        // By address: only the built-in names are remembered.
        const BuiltInNames& names = builtIn();
        return &name == &names.id ? id : &name == &names.user ? user : &name == &names.timestamp ? timestamp : nullptr;
    }
};

// The remembered field of that built-in name for a record of the built-in
// schema, found afresh when the memo no longer holds; null when the name
// is another one, the record has no store or its schema lacks one of the
// fields (the caller then sets the value by name, which reports it).
const TwxSchemaField* rememberedBuiltInField(const TwxSchemaData& record, const String& name) {
    thread_local NewMarkupFields memo;
    const TwxStore* store = record.store;
    if (!store)
        return nullptr;
    if (!memo.holdsFor(store)) {
        memo = NewMarkupFields();
        const uint64_t tableStamp = store->schemaTableStamp();
        const uint64_t schemaEdition = TwxSchema::edition();
        const TwxSchema* schema = store->getSchema(record.schemaUrl);
        NewMarkupFields found{store, tableStamp, schemaEdition, schema->fieldNamed(builtIn().id),
                              schema->fieldNamed(builtIn().user), schema->fieldNamed(builtIn().timestamp)};
        if (!found.id || !found.user || !found.timestamp)
            return nullptr;
        memo = found;
    }
    return memo.fieldFor(name);
}

const TwxPoint& sharedEmptyPoint() {
    static const TwxPoint point(0, 0, 0);
    return point;
}

} // namespace

Twixie::Twixie(TwxStore* store, bool isNew) : TwxDataContainer(store) {
    // The markup's own id: no index holds the markup yet, so only the value
    // is written.
    TwxSchemaData& record = builtInRecord();
    setBuiltInValue(record, builtIn().id, id_.toText());
    if (isNew)
        setNewBuiltIns(record, getUser());
}

Twixie::Twixie(TwxStore* store, IdSetLast, const String& storeUser) : TwxDataContainer(store) {
    TwxSchemaData& record = builtInRecord();
    setNewBuiltIns(record, storeUser);
    setBuiltInValue(record, builtIn().id, id_.toText());
}

void Twixie::setNewBuiltIns(TwxSchemaData& record, const String& storeUser) {
    // setTimestamp, then setUser, with the user the markup reads before it
    // has its own (the store's) looked up once for both.
    const String timestamp = nowTimestamp();
    const bool stamped = setBuiltInValue(record, builtIn().timestamp, timestamp);
    clearRevisions();
    addRevision(TwxRevision(id_, timestamp, storeUser));
    if (!storeUser.isEmpty())
        addRevisionForUser(loginName());
    setBuiltInValue(record, builtIn().user, loginName());
    // Usually the same second as the time stamp's revision, and then ignored
    // (a revision of the same time text as one held always is). The markup's
    // own time stamp, once set, is the one it reads back.
    const String modified = stamped ? timestamp : getTimestamp();
    if (modified != timestamp)
        addRevision(TwxRevision(id_, modified, getUser()));
}

Twixie::Twixie(const Twixie& other)
    : TwxDataContainer(other),
      id_(other.id_),
      name_(other.name_),
      snippet_(other.snippet_),
      description_(other.description_),
      geometry_(other.geometry_ ? other.geometry_->clone() : nullptr),
      styleRef_(other.styleRef_),
      coordSysRef_(other.getCoordSys().toSrsText()) {
    copyTags(other);
}

Twixie::~Twixie() = default;

Twixie* Twixie::create(TwxStore* store, bool isNew) {
    return new (std::nothrow) Twixie(store, isNew);
}

Twixie* Twixie::createImported(TwxStore* store) {
    return createImported(store, storeUser(store));
}

Twixie* Twixie::createImported(TwxStore* store, const String& storeUser) {
    return new (std::nothrow) Twixie(store, IdSetLast{}, storeUser);
}

String Twixie::storeUser(const TwxStore* store) {
    // What getUser answers for a markup that holds no record yet.
    String user;
    if (store)
        store->getValue(user, builtIn().schema, builtIn().user, String());
    return user;
}

void Twixie::copyFrom(const Twixie& other, TwxFormFilter filter) {
    if (&other == this)
        return;
    TwxDataContainer::copyFrom(other, filter);
    store()->importStyle(other);
    copyTags(other);
    replaceId(other.id_);
    name_ = other.name_;
    snippet_ = other.snippet_;
    description_ = other.description_;
    geometry_ = other.geometry_ ? other.geometry_->clone() : nullptr;
    setStyle(*other.getStyle());
    setCoordSys(other.getCoordSys());
}

void Twixie::copyTags(const Twixie& other) {
    if (TwxCollection<String>* tags = tags_.ifMade())
        tags->clear();
    for (const String* tag : other.tags())
        appendText(tags(), *tag);
}

// ------------------------------------------------------------ identity and values

void Twixie::setId(const TwxUuid& id) {
    // The value shares the text the markup's own id makes and keeps (the
    // text of id would be another one, and id_ would keep the texts of its
    // previous value until next asked).
    const TwxUuid previous = id_;
    replaceId(id);
    try {
        setBuiltInValue(builtIn().id, id_.toText());
    } catch (...) {
        replaceId(previous);
        throw;
    }
}

void Twixie::setIdText(const String& text) {
    // The text of the id held reads back as that id (readers set the same id
    // from a markup's data and again from its element); a verbatim id does
    // not: reading its text again makes a new value under it.
    if (id_.isVerbatim() || text != id_.toText())
        replaceId(TwxUuid::fromText(text));
    setBuiltInValue(builtIn().id, id_.toText());
}

void Twixie::replaceId(const TwxUuid& id) {
    if (indexedCount_ > 0 && !id_.equals(id))
        TwixieIdIndex::idChanging(*this);
    id_ = id;
}

String Twixie::builtInValue(const String& field) const {
    String value;
    getValue(value, builtIn().schema, field, String());
    return value;
}

bool Twixie::setBuiltInValue(const String& field, const String& value) {
    return setValue(builtIn().schema, field, value);
}

TwxSchemaData& Twixie::builtInRecord() {
    return *getOrAddSchemaData(builtIn().schema);
}

bool Twixie::setBuiltInValue(TwxSchemaData& record, const String& field, const String& value) {
    if (const TwxSchemaField* found = rememberedBuiltInField(record, field))
        return record.setFieldValue(*found, TwxDataValue{0, value});
    return record.setValue(TwxDataValue{0, value}, field);
}

String Twixie::getUser() const {
    return builtInValue(builtIn().user);
}

String Twixie::getTimestamp() const {
    return builtInValue(builtIn().timestamp);
}

String Twixie::getDevice() const {
    return builtInValue(builtIn().device);
}

String Twixie::getProducer() const {
    return builtInValue(builtIn().producer);
}

void Twixie::setUser(const String& user) {
    if (!getUser().isEmpty())
        addRevisionForUser(user);
    setBuiltInValue(builtIn().user, user);
}

void Twixie::setTimestamp(const String& timestamp) {
    setBuiltInValue(builtIn().timestamp, timestamp);
    clearRevisions();
    addRevision(TwxRevision(id_, timestamp, getUser()));
}

void Twixie::setDevice(const String& device) {
    setBuiltInValue(builtIn().device, device);
}

void Twixie::setProducer(const String& producer) {
    setBuiltInValue(builtIn().producer, producer);
}

// ------------------------------------------------------------ revisions

String Twixie::getModifiedTimestamp() const {
    const uint32_t count = revisions().count();
    return count ? revisions().at(count - 1)->getTimestamp() : String();
}

int64_t Twixie::modifiedTime() const {
    if (revisions().count() > 0)
        return timestampToTime(getModifiedTimestamp());
    // Markups made by hand may carry no revision: their time stamp, else
    // the epoch, so that any dated copy counts as newer.
    const String timestamp = getTimestamp();
    return timestamp.isEmpty() ? 0 : timestampToTime(timestamp);
}

bool Twixie::isNewerThan(const Twixie& other) const {
    return modifiedTime() > other.modifiedTime();
}

bool Twixie::isOlderThan(const Twixie& other) const {
    return modifiedTime() < other.modifiedTime();
}

// ------------------------------------------------------------ geometry, style, system

const TwxGeometry& Twixie::getGeometry() const {
    if (geometry_)
        return *geometry_;
    return sharedEmptyPoint();
}

void Twixie::setGeometry(TwxGeometry* geometry) {
    if (geometry != geometry_.get())
        geometry_.reset(geometry);
}

TwxStyle* Twixie::getStyle() const {
    return store()->getStyle(TwxRef(styleRef_));
}

void Twixie::setStyle(const TwxStyle& style) {
    styleRef_ = TwxRef::localText(store()->addStyle(style)->getId());
}

const TwxCoordSys& Twixie::getCoordSys() const {
    if (coordSysRef_.startsWith("#")) {
        // A system the store holds under the referenced id, whatever the
        // id's form (ids read from files need not be UUIDs).
        const TwxRef ref(coordSysRef_);
        if (const TwxCoordSys* entry = store()->findCoordSysById(ref.id()))
            return *entry;
        if (coordSysRef_.startsWith(kUuidReferencePrefix))
            return store()->findCoordSys(ref);
    }
    const TwxCoordSys* match = store()->findMatchingCoordSys(TwxCoordSys(coordSysRef_));
    return match ? *match : store()->getCoordSys();
}

void Twixie::setCoordSys(const TwxCoordSys& coordSys) {
    const TwxCoordSys* entry = store()->findMatchingCoordSys(coordSys);
    if (!entry)
        entry = store()->addCoordSys(coordSys);
    coordSysRef_ = TwxRef::localText(entry->getIdText());
}

void Twixie::setCoordSysText(const String& text) {
    if (isValidSrsText(text))
        setCoordSys(TwxCoordSys(text));
}

// ------------------------------------------------------------ comparison

bool Twixie::usesSchema(const String& schemaRef, bool includeBases) const {
    return schema_ids::isTwixieSchemaId(schemaRef) || TwxDataContainer::usesSchema(schemaRef, includeBases);
}

namespace {

bool sameSchemaData(const TwxDataContainer& a, const TwxDataContainer& b) {
    return sameItems(a.schemaData(), b.schemaData(),
                     [](const TwxSchemaData& x, const TwxSchemaData& y) { return !x.differs(y); });
}

bool sameFormSchemas(const TwxDataContainer& a, const TwxDataContainer& b) {
    return sameItems(a.formSchemas(), b.formSchemas(),
                     [](const TwxSchema& x, const TwxSchema& y) { return x.id == y.id; });
}

bool sameRevisions(const TwxDataContainer& a, const TwxDataContainer& b) {
    const auto& mine = a.revisions();
    const auto& theirs = b.revisions();
    if (mine.count() != theirs.count())
        return false;
    for (uint32_t i = 0; i < mine.count(); ++i) {
        const TwxRevision& x = *mine.at(i);
        const TwxRevision& y = *theirs.at(i);
        if (x.user != y.user || !x.id.equals(y.id) || x.timestamp != y.timestamp)
            return false;
    }
    return true;
}

bool sameTexts(const TwxCollection<String>& a, const TwxCollection<String>& b) {
    return sameItems(a, b, [](const String& x, const String& y) { return x == y; });
}

bool sameAttachments(const TwxDataContainer& a, const TwxDataContainer& b) {
    return sameItems(a.attachments(), b.attachments(),
                     [](const TwxAttachment& x, const TwxAttachment& y) { return x.refText() == y.refText(); });
}

bool sameFreeValues(const TwxDataContainer& a, const TwxDataContainer& b) {
    if (!a.ownSchema().equals(b.ownSchema()) || a.values().count() != b.values().count())
        return false;
    bool same = true;
    b.values().forEach([&](const String& key, const String* value) {
        const String* mine = a.values().find(key);
        if (same && (!mine || *mine != *value))
            same = false;
    });
    return same;
}

bool sameGeometry(const TwxGeometry* a, const TwxGeometry* b) {
    if (!a || !b)
        return !a && !b;
    return a->kind() == b->kind() && a->coordinates().count() == b->coordinates().count() && a->equals(*b);
}

} // namespace

bool Twixie::equals(const Twixie& other) const {
    if (this == &other)
        return true;
    return sameSchemaData(*this, other) && sameFormSchemas(*this, other) && sameRevisions(*this, other) &&
           sameTexts(links(), other.links()) && sameAttachments(*this, other) && sameFreeValues(*this, other) &&
           id_ == other.id_ && name_ == other.name_ && snippet_ == other.snippet_ &&
           description_ == other.description_ && sameTexts(tags(), other.tags()) &&
           sameGeometry(geometry_.get(), other.geometry_.get()) &&
           getCoordSys().toSrsText() == other.getCoordSys().toSrsText();
}

// ------------------------------------------------------------ author and GPS data

namespace {

// The author fields' keys, looked up once through the message catalogue
// (an untranslated catalogue gives the field names).
struct AuthorKeys {
    String name = toolkit::translate("name");
    String title = toolkit::translate("title");
    String orgName = toolkit::translate("org-name");
    String orgUnit = toolkit::translate("org-unit");
    String email = toolkit::translate("email");
    String phone = toolkit::translate("phone");
    String address = toolkit::translate("address");
};

const AuthorKeys& authorKeys() {
    static const AuthorKeys keys;
    return keys;
}

String authorValue(const TwxDataContainer& container, const String& key) {
    String value;
    container.getValue(value, schema_ids::kAuthor, key, String());
    return value;
}

} // namespace

void setAuthorName(TwxDataContainer& c, const String& value) {
    c.setValue(schema_ids::kAuthor, authorKeys().name, value);
}
void setAuthorTitle(TwxDataContainer& c, const String& value) {
    c.setValue(schema_ids::kAuthor, authorKeys().title, value);
}
void setAuthorOrgName(TwxDataContainer& c, const String& value) {
    c.setValue(schema_ids::kAuthor, authorKeys().orgName, value);
}
void setAuthorOrgUnit(TwxDataContainer& c, const String& value) {
    c.setValue(schema_ids::kAuthor, authorKeys().orgUnit, value);
}
void setAuthorEmail(TwxDataContainer& c, const String& value) {
    c.setValue(schema_ids::kAuthor, authorKeys().email, value);
}
String getAuthorName(const TwxDataContainer& c) {
    return authorValue(c, authorKeys().name);
}
String getAuthorTitle(const TwxDataContainer& c) {
    return authorValue(c, authorKeys().title);
}
String getAuthorOrgName(const TwxDataContainer& c) {
    return authorValue(c, authorKeys().orgName);
}
String getAuthorOrgUnit(const TwxDataContainer& c) {
    return authorValue(c, authorKeys().orgUnit);
}
String getAuthorEmail(const TwxDataContainer& c) {
    return authorValue(c, authorKeys().email);
}

void setGpxSymbol(TwxDataContainer& c, const String& value) {
    c.setValue(schema_ids::kGpx, "sym", value);
}
void setGpxType(TwxDataContainer& c, const String& value) {
    c.setValue(schema_ids::kGpx, "type", value);
}

const String& authorSchemaTemplate() {
    static const String text(
        "<kml xmlns='http://www.opengis.net/kml/2.2'>  <Document>    <Schema id='twx/author/1.0' name='Author'>"
        "      <SimpleField type='xsd:string' name='name'/>      <SimpleField type='xsd:string' name='title'/>"
        "      <SimpleField type='xsd:string' name='org-name'/>      <SimpleField type='xsd:string' name='org-unit'/>"
        "      <SimpleField type='xsd:string' name='email'/>      <SimpleField type='xsd:string' name='phone'/>"
        "      <SimpleField type='xsd:string' name='address'/>    </Schema>  </Document></kml>");
    return text;
}

const String& gpxSchemaTemplate() {
    static const String text(
        "<Schema id='twx/gpx/1.0' name='Gpx'>      <SimpleField type='xsd:string' name='sym' readonly='false'/>"
        "      <SimpleField type='xsd:string' name='type' readonly='false'/>    </Schema>");
    return text;
}

} // namespace vantorel::twx
