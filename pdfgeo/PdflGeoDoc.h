#pragma once
// The geo document of a PDF: binds one PDF (a document the host has open,
// or a file opened read-only) and fills the model from it when it is built,
// one PdflGeoPage per page with its map frames. PdflGeoDocProvider makes
// these documents under the type name "pdf"; it is registered when the
// library is loaded.
//
// Building never throws: a PDF that cannot be read leaves a document without
// pages whose error text says why, and missing support files leave the
// error text "One or more files necessary for the application are
// missing." (pages are still read). Host user-interface thread only; the
// document has no lock of its own.

#include "geokit/GeoDoc.h"
#include "geokit/GeoDocBookmark.h"
#include "geokit/GeoDocOpts.h"
#include "geokit/GeoDocProvider.h"
#include "host/PDDoc.h"

#include <memory>
#include <string>
#include <utility>

namespace vantorel::pdflkit {
class RoPdf;
}

namespace vantorel::acrokit {

using toolkit::String;

class PdflGeoDocOpts : public geokit::GeoDocOpts {
public:
    // Type "pdf", empty path, every encoding, further option 2.
    explicit PdflGeoDocOpts(host::PDDoc hostDocument = host::PDDoc());
    // The plain options with every PDF field at its default.
    explicit PdflGeoDocOpts(const geokit::GeoDocOpts& plain);
    PdflGeoDocOpts(const PdflGeoDocOpts& other);
    ~PdflGeoDocOpts() override;

    // Which providers the pages run (bitwise AND with each provider's kind).
    int encodingsMask = 0xffff;
    // Carried and copied; read by no operation of this layer.
    int furtherOption = 2;
    // The open document to bind, or null.
    host::PDDoc hostDocument;
    // A reader to bind (not owned by the options or the document), or null.
    pdflkit::RoPdf* roPdf = nullptr;
};

class PdflGeoDoc : public geokit::GeoDoc {
public:
    // From plain options: every encoding, the document opened from the path.
    explicit PdflGeoDoc(const geokit::GeoDocOpts& opts);
    // Binds what the options give: a reader, else a host document, else the
    // path opened read-only.
    explicit PdflGeoDoc(const PdflGeoDocOpts& opts);
    // Removes the feature layers and data sources, deletes an owned reader,
    // then the pages go.
    ~PdflGeoDoc() override;

    PdflGeoDocOpts& opts() override { return opts_; }
    const PdflGeoDocOpts& opts() const override { return opts_; }
    // The second path, which navigation actions prefer when not empty.
    void setPath(const String& path) override;
    void mapframesChanged(bool, bool) override {}
    // A new page that is not in the PDF, from page options; marks the
    // document modified. The caller files it.
    geokit::GeoPage* createPage(const geokit::GeoPageOpts& opts);
    // The host document's page at that index, read like the document's own.
    geokit::GeoPage* createPage(int index) override;

    // The document's extras arrive with their PDF classes; until then these
    // make nothing and answer null.
    geokit::GeoDocBookmark* addBookmark(const String& title, geokit::GeoDocBookmark* parent) override;
    geokit::Action* createAction(const geokit::ActionOpts& opts, geokit::Action* parent) override;
    geokit::GeoHyperlink* createHyperlink(const geokit::GeoHyperlinkRecord* link) override;
    geokit::Layer* addLayer(const geokit::LayerInfo* info, geokit::Layer* parent) override;
    geokit::GeoDocAttachment* addAttachment(const String& name, const String& description) override;
    void removeAttachment(geokit::GeoDocAttachment* attachment) override;

    // Raster save options sized to the largest page (by crop box). Throws
    // common::AdHocException "Unable to open PDF document." for a document
    // with an error text and "No pages found in source doc." for one
    // without pages.
    geokit::GeoDocSaveOpts pageOpts(int mode, int level) override;

    // The reader's path text.
    String path() const;
    // Null when the PDF failed to open.
    host::PDDoc hostDocument() const { return hostDocument_; }
    pdflkit::RoPdf* roPdf() const { return roPdf_; }
    bool layersModified() const { return layersModified_; }
    // The outline read from the PDF (its root stands for the host's outline
    // root and owns the tree); null when the document has no host document.
    geokit::GeoDocBookmark* bookmarkRoot() const { return bookmarkRoot_.get(); }

protected:
    geokit::DataSource* doAddDataSource(const String& path, const String& type, const String& name) override;
    void doRemoveDataSource(geokit::DataSource* dataSource) override;
    geokit::FeatureLayer* doAddFeatureLayer(const String& tableName, const geokit::FeatureLayerRecord& record,
                                            const String& title, const String& displayField,
                                            geokit::DataSource* dataSource) override;
    void doRemoveFeatureLayer(geokit::FeatureLayer* layer) override;

private:
    // Binding and loading, once, from a constructor.
    void init();
    void bindPdf();
    void loadPages();
    // The loaders of the document's extras, each in the source file of its
    // kind (PdflGeoDocLayers.cpp, PdflGeoDocOutline.cpp,
    // PdflGeoDocAttachments.cpp, PdflGeoDocFeatures.cpp).
    void loadLayers();
    void loadBookmarks();
    void loadAttachments();
    void loadDataSources();
    void loadFeatureLayers();

    host::PDDoc hostDocument_;
    pdflkit::RoPdf* roPdf_ = nullptr;
    bool ownsRoPdf_ = false;
    PdflGeoDocOpts opts_;
    bool layersModified_ = false;
    std::unique_ptr<geokit::GeoDocBookmark> bookmarkRoot_;
};

// Opens and creates PDF geo documents; registered as "pdf".
class PdflGeoDocProvider : public geokit::GeoDocProvider {
public:
    PdflGeoDocProvider();
    ~PdflGeoDocProvider() override;

    String extension() const override;
    // Both build the document from PdflGeoDocOpts, or from plain options
    // with every encoding; the caller owns it.
    geokit::GeoDoc* openDoc(const geokit::GeoDocOpts& opts) override;
    geokit::GeoDoc* createDoc(const geokit::GeoDocOpts& opts) override;
    void release(geokit::GeoDoc*) override {}
    bool handles(const String& typeName) const override;

    // The registered provider. Referencing it keeps the registration in a
    // program linked with the static library.
    static PdflGeoDocProvider& instance();

private:
    String typeName_;
};

} // namespace vantorel::acrokit
