#pragma once
// A georeferenced document in the abstract: its pages with their map
// frames, its attachments, data sources and feature layers, the root of its
// optional-content layer tree, an error text and a property map in which
// other parts of the system keep per-document state.
//
// Storage operations are pure: a document class of a file format implements
// them on its open file. Documents are made through GeoDocProvider.
// A document with an error text is invalid and is not used by readers.
// Documents are used on one thread; nothing is locked.

#include "geokit/FeatureLayer.h"
#include "geokit/GeoDocAttachment.h"
#include "geokit/GeoDocCoordinate.h"
#include "geokit/GeoDocSaveOpts.h"
#include "geokit/GeoDocType.h"
#include "geokit/Layer.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/TypedMap.h"
#include "toolkit/TypedVec.h"
#include "toolkit/yanal/Point.h"

#include <bitset>
#include <memory>

namespace vantorel::geokit {

using toolkit::String;

class Action;
struct ActionOpts;
class DataSource;
class GeoDocBookmark;
class GeoDocOpts;
class GeoHyperlink;
struct GeoHyperlinkRecord;
class GeoPage;

// Eleven flags the document classes give meaning to; a new document has
// the first ten set and the eleventh clear.
struct GeoDocFlags {
    std::bitset<11> bits{0x3ff};
    bool operator==(const GeoDocFlags& other) const { return bits == other.bits; }
};

// An object a document class keeps with its document; deleted with it.
class GeoDocExtra {
public:
    virtual ~GeoDocExtra();
};

using TextMap = toolkit::TypedMap<String, String>;

class GeoDoc {
public:
    // Empty; invalid from the start when the support files are missing.
    GeoDoc();
    GeoDoc(const GeoDoc&) = delete;
    GeoDoc& operator=(const GeoDoc&) = delete;
    // Deletes the pages, the attachments and the extra object. Data sources
    // and feature layers still listed belong to the document class that
    // made them.
    virtual ~GeoDoc();

    // --- Operations of the document classes -------------------------------

    virtual GeoDocOpts& opts() = 0;
    virtual const GeoDocOpts& opts() const = 0;
    virtual void setPath(const String& path) = 0;
    // Called with (false, false) when a page holding a modified map frame is
    // inserted or appended.
    virtual void mapframesChanged(bool first, bool second) = 0;
    // A new page of the document at that index; the caller files it.
    virtual GeoPage* createPage(int index) = 0;
    // Null when the parent cannot hold a bookmark.
    virtual GeoDocBookmark* addBookmark(const String& title, GeoDocBookmark* parent) = 0;
    virtual Action* createAction(const ActionOpts& opts, Action* parent) = 0;
    // Null without a link.
    virtual GeoHyperlink* createHyperlink(const GeoHyperlinkRecord* link) = 0;
    // Null without a description; a null parent is the root layer.
    virtual Layer* addLayer(const LayerInfo* info, Layer* parent) = 0;
    virtual GeoDocAttachment* addAttachment(const String& name, const String& description) = 0;
    virtual void removeAttachment(GeoDocAttachment* attachment) = 0;
    // The options of saving the document's pages as images.
    virtual GeoDocSaveOpts pageOpts(int mode, int level) = 0;

    // --- Two maps of texts ------------------------------------------------
    // Setting a key replaces its value.

    virtual void setTextA(const String& key, const String& value);
    // Empty when the key is absent.
    virtual String textA(const String& key) const;
    virtual uint32_t textCountA() const;
    // Whether the key was there.
    virtual bool removeTextA(const String& key);
    // A new owning list of the keys.
    virtual toolkit::TypedVec<String>* textKeysA() const;
    virtual void setTextB(const String& key, const String& value);
    virtual String textB(const String& key) const;
    virtual uint32_t textCountB() const;
    virtual bool removeTextB(const String& key);
    virtual toolkit::TypedVec<String>* textKeysB() const;

    // --- Attachments --------------------------------------------------------

    virtual uint32_t attachmentCount() const;
    // Null past the end.
    virtual GeoDocAttachment* attachment(uint32_t index) const;
    // The first attachment of that name, or null.
    virtual GeoDocAttachment* attachmentByName(const String& name) const;
    // Lists an attachment the document class made; the document owns it.
    virtual void appendAttachment(GeoDocAttachment* attachment);
    // Takes the attachment out of the list (the last one moves into its
    // place) and deletes it, also when it was not listed.
    virtual void deleteAttachment(GeoDocAttachment* attachment);

    // --- Data sources -------------------------------------------------------

    virtual uint32_t dataSourceCount() const;
    virtual DataSource* dataSource(uint32_t index) const;
    // The first data source with that path and type, or null.
    virtual DataSource* findDataSource(const String& path, const String& type) const;
    virtual DataSource* addDataSource(const String& path, const String& type, const String& name);
    virtual void removeDataSource(DataSource* dataSource);
    // Removes every data source, last first.
    virtual void removeAllDataSources();
    virtual void appendDataSource(DataSource* dataSource);
    // As deleteAttachment.
    virtual void deleteDataSource(DataSource* dataSource);

    // --- Feature layers -----------------------------------------------------

    virtual uint32_t featureLayerCount() const;
    virtual FeatureLayer* featureLayer(uint32_t index) const;
    // The first layer of the data source whose table is named tableName and
    // whose title is title, or null.
    virtual FeatureLayer* findFeatureLayer(const DataSource* dataSource, const String& tableName,
                                           const String& title) const;
    virtual FeatureLayer* addFeatureLayer(const String& tableName, const FeatureLayerRecord& record,
                                          const String& title, const String& displayField,
                                          DataSource* dataSource);
    virtual void removeFeatureLayer(FeatureLayer* layer);
    // Removes, last first, the layers whose record's second word is key;
    // true when some were removed.
    virtual bool removeFeatureLayersOf(uint32_t key);
    // Removes every layer, last first; true when some were removed.
    virtual bool removeAllFeatureLayers();
    virtual void appendFeatureLayer(FeatureLayer* layer);
    // As deleteAttachment.
    virtual void deleteFeatureLayer(FeatureLayer* layer);

    // --- Flags and support files --------------------------------------------

    virtual void flags(GeoDocFlags& out) const;
    virtual void setFlags(const GeoDocFlags& flags);
    // Clears modified; sets the error text when the files coordinate systems
    // need are missing and clears it otherwise.
    virtual void checkSupportFiles();

    // --- Pages --------------------------------------------------------------

    uint32_t pageCount() const { return pages_.count(); }
    // Null past the end.
    GeoPage* page(uint32_t index) const { return pages_.at(index); }
    // The document owns the page from then on; a null page is ignored.
    GeoPage* insertPage(GeoPage* page, uint32_t index);
    GeoPage* appendPage(GeoPage* page);
    // Takes the page out of the document, keeping the others' order; the
    // caller owns it. Null past the end.
    GeoPage* takePage(uint32_t index);
    // Whether some page has a map frame.
    bool hasMapframes() const;

    // The positions every page finds (GeoPage's operations of the same
    // names), page by page, in a new list owned by the caller.
    GeoDocCoordinateList* findCoordinates(const String& coordSysText, const yanal::Point& point) const;
    GeoDocCoordinateList* findGridCoordinates(const String& displayText, const String& gridText,
                                              const String& elevationText) const;
    GeoDocCoordinateList* findTextCoordinates(const String& coordSysText, const String& longitudeText,
                                              const String& latitudeText, const String& elevationText) const;

    // --- Other state ------------------------------------------------------

    // A copy of the text; null makes the document valid.
    void setErrorText(const char* text);
    // Null when the document is valid.
    const char* errorText() const { return errorText_.get(); }
    void setNames(const toolkit::StringVec& names) { names_ = names; }
    const toolkit::StringVec& names() const { return names_; }

    const GeoDocType& type() const { return type_; }
    GeoDocType& type() { return type_; }
    const String& extraText() const { return extraText_; }
    void setExtraText(const String& text) { extraText_ = text; }
    const String& extraText2() const { return extraText2_; }
    void setExtraText2(const String& text) { extraText2_ = text; }
    // Set whenever a page adds, removes or reorders map frames.
    bool modified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    const toolkit::TypedVec<GeoPage>& pages() const { return pages_; }
    // Per-document state of other parts, under keys they choose; the values
    // are theirs.
    toolkit::TypedMap<String, void>& properties() { return properties_; }
    const toolkit::TypedVec<GeoDocAttachment>& attachments() const { return attachments_; }
    const toolkit::TypedVec<DataSource>& dataSources() const { return dataSources_; }
    const toolkit::TypedVec<FeatureLayer>& featureLayers() const { return featureLayers_; }
    GeoDocExtra* ownedExtra() const { return ownedExtra_.get(); }
    Layer& rootLayer() { return rootLayer_; }
    const Layer& rootLayer() const { return rootLayer_; }

protected:
    virtual DataSource* doAddDataSource(const String& path, const String& type, const String& name) = 0;
    virtual void doRemoveDataSource(DataSource* dataSource) = 0;
    virtual FeatureLayer* doAddFeatureLayer(const String& tableName, const FeatureLayerRecord& record,
                                            const String& title, const String& displayField,
                                            DataSource* dataSource) = 0;
    virtual void doRemoveFeatureLayer(FeatureLayer* layer) = 0;

    void setOwnedExtra(GeoDocExtra* extra) { ownedExtra_.reset(extra); }

private:
    // Tells the document about the page's modified map frames.
    void announceModifiedMapframes(const GeoPage& page);
    template <class Find>
    GeoDocCoordinateList* gather(Find find) const;

    GeoDocType type_;
    String extraText_;
    GeoDocFlags flags_;
    bool modified_ = false;
    toolkit::TypedVec<GeoPage> pages_{-1, 64, true};
    toolkit::TypedMap<String, void> properties_;
    std::unique_ptr<char[]> errorText_;
    TextMap textMapA_{1.0, true};
    TextMap textMapB_{1.0, true};
    toolkit::TypedVec<GeoDocAttachment> attachments_{-1, 64, true};
    toolkit::TypedVec<DataSource> dataSources_{-1, 64, false};
    toolkit::TypedVec<FeatureLayer> featureLayers_{-1, 64, false};
    std::unique_ptr<GeoDocExtra> ownedExtra_;
    Layer rootLayer_{String(), false, false};
    String extraText2_;
    toolkit::StringVec names_;
};

} // namespace vantorel::geokit
