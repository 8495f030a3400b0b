#include "geokit/GeoDoc.h"

#include "geokit/CoordSys.h"
#include "geokit/DataSource.h"
#include "geokit/GeoDocAttachment.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "toolkit/Translate.h"


#include <cstring>
#include <memory>
#include <new>

namespace vantorel::geokit {

namespace {

void setText(TextMap& map, const String& key, const String& value) {
    // put never replaces: drop every earlier value so none reappears later.
    String* old = nullptr;
    while (map.remove(key, &old))
        toolkit::deleteStringCell(old);
    String* cell = toolkit::newStringCell(value);
    if (!cell || !map.put(key, cell)) {
        toolkit::deleteStringCell(cell);
        throw std::bad_alloc();
    }
}

String text(const TextMap& map, const String& key) {
    const String* value = map.find(key);
    return value ? *value : String();
}

bool removeText(TextMap& map, const String& key) {
    String* old = nullptr;
    if (!map.remove(key, &old))
        return false;
    toolkit::deleteStringCell(old);
    return true;
}

// Takes the first entry equal to item out of the list, the last entry
// moving into its place.
template <class T>
void takeOutSwappingLast(toolkit::TypedVec<T>& list, T* item) {
    uint32_t index = 0;
    if (!list.findIndex(item, index))
        return;
    T* last = nullptr;
    list.removeAt(list.count() - 1, &last);
    if (index < list.count()) {
        list.removeAt(index);
        list.insertAt(index, last);
    }
}

template <class T>
void appendOrThrow(toolkit::TypedVec<T>& list, T* item) {
    if (item && !list.append(item))
        throw std::bad_alloc();
}

} // namespace

GeoDocExtra::~GeoDocExtra() = default;

GeoDoc::GeoDoc() {
    if (!CoordSys::supportFilesPresent())
        checkSupportFiles();
}

GeoDoc::~GeoDoc() {
    pages_.clear();
    names_.clear();
    ownedExtra_.reset();
    errorText_.reset();
}

// --- Texts --------------------------------------------------------------

void GeoDoc::setTextA(const String& key, const String& value) { setText(textMapA_, key, value); }
String GeoDoc::textA(const String& key) const { return text(textMapA_, key); }
uint32_t GeoDoc::textCountA() const { return textMapA_.count(); }
bool GeoDoc::removeTextA(const String& key) { return removeText(textMapA_, key); }
toolkit::TypedVec<String>* GeoDoc::textKeysA() const { return textMapA_.keys(); }
void GeoDoc::setTextB(const String& key, const String& value) { setText(textMapB_, key, value); }
String GeoDoc::textB(const String& key) const { return text(textMapB_, key); }
uint32_t GeoDoc::textCountB() const { return textMapB_.count(); }
bool GeoDoc::removeTextB(const String& key) { return removeText(textMapB_, key); }
toolkit::TypedVec<String>* GeoDoc::textKeysB() const { return textMapB_.keys(); }

// --- Attachments --------------------------------------------------------

uint32_t GeoDoc::attachmentCount() const { return attachments_.count(); }

GeoDocAttachment* GeoDoc::attachment(uint32_t index) const { return attachments_.at(index); }

GeoDocAttachment* GeoDoc::attachmentByName(const String& name) const {
    for (GeoDocAttachment* candidate : attachments_) {
        if (candidate->name() == name)
            return candidate;
    }
    return nullptr;
}

void GeoDoc::appendAttachment(GeoDocAttachment* attachment) { appendOrThrow(attachments_, attachment); }

void GeoDoc::deleteAttachment(GeoDocAttachment* attachment) {
    takeOutSwappingLast(attachments_, attachment);
    delete attachment;
}

// --- Data sources -------------------------------------------------------

uint32_t GeoDoc::dataSourceCount() const { return dataSources_.count(); }

DataSource* GeoDoc::dataSource(uint32_t index) const { return dataSources_.at(index); }

DataSource* GeoDoc::findDataSource(const String& path, const String& type) const {
    for (DataSource* candidate : dataSources_) {
        if (candidate->path() == path && candidate->type() == type)
            return candidate;
    }
    return nullptr;
}

DataSource* GeoDoc::addDataSource(const String& path, const String& type, const String& name) {
    return doAddDataSource(path, type, name);
}

void GeoDoc::removeDataSource(DataSource* dataSource) { doRemoveDataSource(dataSource); }

void GeoDoc::removeAllDataSources() {
    for (uint32_t i = dataSources_.count(); i > 0; --i)
        removeDataSource(dataSources_.at(i - 1));
}

void GeoDoc::appendDataSource(DataSource* dataSource) { appendOrThrow(dataSources_, dataSource); }

void GeoDoc::deleteDataSource(DataSource* dataSource) {
    takeOutSwappingLast(dataSources_, dataSource);
    delete dataSource;
}

// --- Feature layers -----------------------------------------------------

uint32_t GeoDoc::featureLayerCount() const { return featureLayers_.count(); }

FeatureLayer* GeoDoc::featureLayer(uint32_t index) const { return featureLayers_.at(index); }

FeatureLayer* GeoDoc::findFeatureLayer(const DataSource* dataSource, const String& tableName,
                                       const String& title) const {
    for (FeatureLayer* candidate : featureLayers_) {
        if (candidate->dataSource() == dataSource && candidate->table().name == tableName &&
            candidate->title() == title)
            return candidate;
    }
    return nullptr;
}

FeatureLayer* GeoDoc::addFeatureLayer(const String& tableName, const FeatureLayerRecord& record,
                                      const String& title, const String& displayField, DataSource* dataSource) {
    return doAddFeatureLayer(tableName, record, title, displayField, dataSource);
}

void GeoDoc::removeFeatureLayer(FeatureLayer* layer) { doRemoveFeatureLayer(layer); }

bool GeoDoc::removeFeatureLayersOf(uint32_t key) {
    const uint32_t before = featureLayers_.count();
    for (uint32_t i = before; i > 0; --i) {
        FeatureLayer* layer = featureLayers_.at(i - 1);
        if (layer && layer->record().second == key)
            removeFeatureLayer(layer);
    }
    return before != 0 && featureLayers_.count() != before;
}

bool GeoDoc::removeAllFeatureLayers() {
    const uint32_t before = featureLayers_.count();
    for (uint32_t i = before; i > 0; --i)
        removeFeatureLayer(featureLayers_.at(i - 1));
    return before != 0 && featureLayers_.count() != before;
}

void GeoDoc::appendFeatureLayer(FeatureLayer* layer) { appendOrThrow(featureLayers_, layer); }

void GeoDoc::deleteFeatureLayer(FeatureLayer* layer) {
    takeOutSwappingLast(featureLayers_, layer);
    delete layer;
}

// --- Flags and support files ----------------------------------------------

void GeoDoc::flags(GeoDocFlags& out) const { out = flags_; }

void GeoDoc::setFlags(const GeoDocFlags& flags) { flags_ = flags; }

void GeoDoc::checkSupportFiles() {
    modified_ = false;
    if (!CoordSys::supportFilesPresent())
        setErrorText(toolkit::translate("One or more files necessary for the application are missing."));
    else
        setErrorText(nullptr);
}

void GeoDoc::setErrorText(const char* text) {
    if (!text) {
        errorText_.reset();
        return;
    }
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    errorText_ = std::move(copy);
}

// --- Pages --------------------------------------------------------------

void GeoDoc::announceModifiedMapframes(const GeoPage& page) {
    for (uint32_t i = 0; i < page.mapframeCount(); ++i) {
        if (page.mapframe(i).modified())
            mapframesChanged(false, false);
    }
}

GeoPage* GeoDoc::insertPage(GeoPage* page, uint32_t index) {
    if (!page)
        return nullptr;
    announceModifiedMapframes(*page);
    if (!pages_.insertAt(index, page))
        throw std::bad_alloc();
    return page;
}

GeoPage* GeoDoc::appendPage(GeoPage* page) { return insertPage(page, pages_.count()); }

GeoPage* GeoDoc::takePage(uint32_t index) {
    GeoPage* page = nullptr;
    return pages_.removeAt(index, &page) ? page : nullptr;
}

bool GeoDoc::hasMapframes() const {
    for (const GeoPage* candidate : pages_) {
        if (candidate->mapframeCount() > 0)
            return true;
    }
    return false;
}

template <class Find>
GeoDocCoordinateList* GeoDoc::gather(Find find) const {
    auto result = std::make_unique<GeoDocCoordinateList>();
    for (const GeoPage* candidate : pages_) {
        std::unique_ptr<GeoDocCoordinateList> found(find(*candidate));
        // Move the entries over; the emptied page list is deleted.
        GeoDocCoordinate* coordinate = nullptr;
        while (found->removeAt(0, &coordinate)) {
            if (!result->append(coordinate)) {
                delete coordinate;
                throw std::bad_alloc();
            }
        }
    }
    return result.release();
}

GeoDocCoordinateList* GeoDoc::findCoordinates(const String& coordSysText, const yanal::Point& point) const {
    return gather([&](const GeoPage& page) { return page.findCoordinates(coordSysText, point); });
}

GeoDocCoordinateList* GeoDoc::findGridCoordinates(const String& displayText, const String& gridText,
                                                  const String& elevationText) const {
    return gather(
        [&](const GeoPage& page) { return page.findGridCoordinates(displayText, gridText, elevationText); });
}

GeoDocCoordinateList* GeoDoc::findTextCoordinates(const String& coordSysText, const String& longitudeText,
                                                  const String& latitudeText, const String& elevationText) const {
    return gather([&](const GeoPage& page) {
        return page.findTextCoordinates(coordSysText, longitudeText, latitudeText, elevationText);
    });
}

} // namespace vantorel::geokit
