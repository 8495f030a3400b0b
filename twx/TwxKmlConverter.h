#pragma once
// The converter of KML 2.2 documents: markups shown in other geographic
// viewers, and markups drawn elsewhere brought in. It keeps the TWX
// converter's walk, element readers, file handling and element builders,
// and replaces the header and element dispatch of reading and the document
// and placemark output of writing.
//
// Reading: the root is `kml`; the store reads as version 0.0 (1.0 with the
// markup schema, 0.1 with a folder's `LatLonAltBox`). Folders and
// documents nested in the document or in folders are read as folders of
// their own, and placemarks directly under `Document` go into the first
// folder (made when none). A root without `Document` is read as if its
// children were in one. Element names carrying the prefix the root binds to
// the KML namespace (`<kml:kml xmlns:kml="...">`) are read without it.
//
// Writing: one `Document` of styles and placemarks, without folders,
// schemas, systems or extended data; polygon rings closed. KML coordinates are WGS 84 longitude
// and latitude: each markup is written from a copy re-expressed in WGS 84,
// so the store keeps its markups unchanged. A markup that cannot be
// re-expressed (no transformation, a non-finite result, a local system) is
// left out and logged as a warning of "Twx.Converter.Kml".
//
// Failures and threads: as TwxXmlConverter. The export holds one unit of
// the shared transformation pool while it writes markups of one system.

#include "twx/TwxXmlConverter.h"

namespace vantorel::twx {

class TwxGeometry;

class TwixieComparer;

class TwxKmlConverter : public TwxXmlConverter {
public:
    TwxKmlConverter();
    ~TwxKmlConverter() override;

    toolkit::String getDescription() const override;
    toolkit::String getFormatName() const override;

    // ---- Reading -----------------------------------------------------------

    // The TWX style, and for an icon style the KML hot spot: without a
    // `hotSpot` the middle of the icon (0.5, 0.5 "fraction"); with one, a
    // "fraction" axis is stored as its value plus 0.5.
    std::unique_ptr<TwxStyle> readStyle(const TiXmlElement& element) override;
    bool readHeader(TwxStore& store, toolkit::XmlReader& reader) override;
    bool readDocumentChild(TwxStore& store, const TiXmlElement& element) override;
    bool readFolderChild(TwxStore& store, FolderSlot& slot, const TiXmlElement& element) override;
    // A `Folder` or `Document` inside the document or a folder, read as a
    // folder of its own.
    bool readNestedContainer(TwxStore& store, const TiXmlElement& element);
    // The text of the element's `styleUrl` child; empty when none.
    toolkit::String styleRefOf(const TiXmlElement& element) override;
    // The style the element's own text names, or null.
    TwxStyle* findReferencedStyle(TwxStore& store, const TiXmlElement& element) override;

    // ---- Writing -----------------------------------------------------------

    bool writeDocument(TwxStore& store, toolkit::XmlWriter& writer) override;
    // A KML `Placemark`: name, snippet, the balloon as description, style
    // reference and geometry (coordinates as the markup holds them: the
    // caller re-expresses it in WGS 84 first). writeDocument formats the
    // same text directly; for converters of a derived type it builds this
    // tree, its geometry from geometryElement.
    std::unique_ptr<TiXmlElement> placemarkElement(const Twixie& twixie) override;
    // The TWX geometry element, but with the polygon's ring closed as KML
    // 2.2 requires (the first coordinate repeated at the end when the
    // markup's ring does not end with it).
    std::unique_ptr<TiXmlElement> geometryElement(const TwxGeometry& geometry) override;
    // The selected markups (every markup when comparer is null)
    // re-expressed in WGS 84; then the store's system becomes WGS 84.
    // Markups that cannot be re-expressed keep their coordinates and are
    // logged.
    virtual void reprojectToWgs84(const TwixieComparer* comparer, TwxStore& store);
    // The HTML a KML viewer shows in the markup's balloon: icon, title row
    // for an unnamed markup, subject, comment, free properties, form
    // records and attachments. Texts go in as they are.
    virtual toolkit::String balloonHtml(const Twixie& twixie);
    // Standing on a document's first element: whether it is a KML root, as
    // isRootElement judges it; prefix as there.
    static bool isKmlRoot(toolkit::XmlReader& reader, std::string& prefix);

protected:
    // `kml`, or `<prefix>:kml` with that prefix bound to the KML namespace.
    bool isRootElement(toolkit::XmlReader& reader, std::string& prefix) override;

private:
    // The placemark of the markup with the given geometry in place of its
    // own (a copy re-expressed in WGS 84; null for none).
    std::unique_ptr<TiXmlElement> kmlPlacemark(const Twixie& twixie, const TwxGeometry* geometry);
};

// Standing on a document's first element: whether a store reader takes the
// document for a store, as their canImport judge it (and so as a package's
// import chooses the reader of its store document): TWX XML's root, else
// KML's. prefix receives the prefix, with its colon, that the document's
// element names carry (a KML root's bound prefix; empty otherwise).
bool isStoreRoot(toolkit::XmlReader& reader, std::string& prefix);

} // namespace vantorel::twx
