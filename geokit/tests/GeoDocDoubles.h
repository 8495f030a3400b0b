#pragma once
// In-memory stand-ins for a document format's classes: a document that
// keeps everything in its lists, a page whose map frames are made from
// their options alone (as a format's page class makes its encodings), and a
// provider of such documents.

#include "geokit/DataSource.h"
#include "geokit/FeatureLayer.h"
#include "geokit/GeoDoc.h"
#include "geokit/GeoDocOpts.h"
#include "geokit/GeoDocProvider.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "geokit/MapframeOpts.h"

#include <memory>
#include <vector>

namespace vantorel::geokit::testing {

// A page numbered by its position in the document. Map frames are made for
// encoding kinds 1 to 3; their outline is their neatline.
class MemPage : public GeoPage {
public:
    MemPage(GeoDoc* document, int number) : GeoPage(document), number_(number) {}

    int pageNumber() const override { return number_; }

    Mapframe* createMapframe(const MapframeOpts& opts) override {
        if (opts.encodingKind < 1 || opts.encodingKind > 3)
            return nullptr;
        auto mapframe = std::make_unique<Mapframe>(this);
        mapframe->setCoordSys(opts.coordSysText);
        mapframe->setWorldIsGeographic(opts.worldIsGeographic);
        mapframe->setPagePoints(opts.pagePoints);
        mapframe->setWorldPoints(opts.worldPoints);
        mapframe->setNeatline(opts.neatline);
        mapframe->setOutline(opts.neatline);
        applyOpts(*mapframe, opts);
        return mapframe.release();
    }

private:
    int number_;
};

class MemDoc : public GeoDoc {
public:
    explicit MemDoc(const GeoDocOpts& opts) : opts_(opts) {}
    ~MemDoc() override {
        // The document class deletes the data sources and layers it made.
        removeAllFeatureLayers();
        removeAllDataSources();
    }

    GeoDocOpts& opts() override { return opts_; }
    const GeoDocOpts& opts() const override { return opts_; }
    void setPath(const String& path) override { opts_.path = path; }
    void mapframesChanged(bool, bool) override { ++mapframesChangedCalls; }
    GeoPage* createPage(int index) override { return new MemPage(this, index); }
    GeoDocBookmark* addBookmark(const String&, GeoDocBookmark*) override { return nullptr; }
    Action* createAction(const ActionOpts&, Action*) override { return nullptr; }
    GeoHyperlink* createHyperlink(const GeoHyperlinkRecord*) override { return nullptr; }
    Layer* addLayer(const LayerInfo*, Layer*) override { return nullptr; }
    GeoDocAttachment* addAttachment(const String&, const String&) override { return nullptr; }
    void removeAttachment(GeoDocAttachment* attachment) override { deleteAttachment(attachment); }
    GeoDocSaveOpts pageOpts(int, int) override { return GeoDocSaveOpts(); }

    // A new page appended at the end.
    MemPage* addPage() { return static_cast<MemPage*>(appendPage(createPage(int(pageCount())))); }

    int mapframesChangedCalls = 0;
    std::vector<DataSource*> removedSources;

protected:
    DataSource* doAddDataSource(const String& path, const String& type, const String& name) override {
        auto* source = new DataSource(path, type, name);
        appendDataSource(source);
        return source;
    }
    void doRemoveDataSource(DataSource* source) override {
        removedSources.push_back(source);
        deleteDataSource(source);
    }
    FeatureLayer* doAddFeatureLayer(const String& tableName, const FeatureLayerRecord& record, const String& title,
                                    const String& displayField, DataSource* source) override {
        auto* layer = new FeatureLayer(tableName, record, title, displayField, source);
        appendFeatureLayer(layer);
        return layer;
    }
    void doRemoveFeatureLayer(FeatureLayer* layer) override { deleteFeatureLayer(layer); }

private:
    GeoDocOpts opts_;
};

// Serves the listed type names.
class MemProvider : public GeoDocProvider {
public:
    MemProvider(const String& name, std::vector<String> types) : name_(name), types_(std::move(types)) {}

    String extension() const override { return name_; }
    GeoDoc* openDoc(const GeoDocOpts& opts) override {
        ++opened;
        return new MemDoc(opts);
    }
    GeoDoc* createDoc(const GeoDocOpts& opts) override { return new MemDoc(opts); }
    void release(GeoDoc*) override {}
    bool handles(const String& type) const override {
        for (const String& served : types_) {
            if (served == type)
                return true;
        }
        return false;
    }

    int opened = 0;

private:
    String name_;
    std::vector<String> types_;
};

// A map frame's options: the system, a rectangular neatline on the page and
// an affine page-to-world transform of scale and offset.
inline std::unique_ptr<MapframeOpts> rectangleOpts(const String& coordSysText, double x0, double y0, double x1,
                                                   double y1, double scale = 1.0, double east = 0.0,
                                                   double north = 0.0, int encodingKind = 2) {
    yanal::Polygon neatline;
    neatline.add(x0, y0);
    neatline.add(x1, y0);
    neatline.add(x1, y1);
    neatline.add(x0, y1);
    auto* pageToWorld = new yanal::Transform();
    pageToWorld->a = scale;
    pageToWorld->d = scale;
    pageToWorld->e = east;
    pageToWorld->f = north;
    return std::make_unique<MapframeOpts>(coordSysText, String(), coordSysText, neatline, yanal::Polygon(),
                                          neatline, pageToWorld, new toolkit::Uuid(), false, encodingKind);
}

} // namespace vantorel::geokit::testing
