#pragma once
// The converter of the TWX XML format: the persistence format of every
// markup store (the collaboration store, the store inside packages and PDF
// documents, exported and imported TWX documents), in both directions. The
// KML converter derives from it: it replaces the header and element
// handling of reading while keeping the walk, and the document and
// placemark output of writing while keeping the element builders.
//
// Reading: a pull reader walks the top levels (root, Document, Folder), so
// a document of any size is never held whole. Each markup (`Placemark`) is
// read straight from a view of the pull reader's nodes
// (XmlReader::elementView); each other element below the top levels is
// taken out whole as a small TinyXML tree (XmlReader::elementTree), as is
// a markup holding nodes only TinyXML's own reading gives the meaning of.
// Both give the same fields. Converters of a derived type read markups as
// trees too, through their overrides. Texts keep their white space (line
// breaks of notes and descriptions survive). A file with CRs, NULs or
// ill-formed UTF-8 is read whole and repaired first (ill-formed UTF-8
// becomes U+FFFD); any other file goes to the reader straight from disk.
//
// Failures: importStore and exportStore never throw; they answer false with
// the reason in the options' message. A refused document leaves the store
// as it was (nothing of it is merged); a failed export leaves an existing
// file as it was. importResource and the element readers
// throw TwxException (and the toolkit's XML exceptions) to their caller;
// what they read before the failure stays in the store.
//
// Threads: reading runs on the caller's thread and takes no lock; the
// caller keeps other users of the store out meanwhile.

#include "toolkit/String.h"
#include "twx/TwxConverter.h"
#include "twx/TwxUuid.h"
#include "twx/TwxXmlReadSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace vantorel::toolkit {
class XmlElementView;
class XmlReader;
class XmlWriter;
}

namespace vantorel::twx {

class Twixie;
class TwixieCollection;
class TwxAttachment;
class TwxAttachmentCollection;
class TwxCoordSys;
class TwxDataContainer;
class TwxGeometry;
class TwxImportReport;
class TwxSchema;
class TwxSchemaData;
class TwxStyle;
class TwxView;

class TwxXmlConverter : public TwxImporter, public TwxExporter {
public:
    // The folder the folder readers fill: null until the folder is made on
    // demand.
    struct FolderSlot {
        TwixieCollection* folder = nullptr;
    };

    TwxXmlConverter();
    ~TwxXmlConverter() override;

    // Reads the file named by the options' source into the store. Option
    // word "-formsAsData" sets the store's forms-as-data flag. False, with
    // "The application failed to load: " and the reason in the options'
    // message, when the file is missing or not a whole TWX document (for a
    // file that ends before its document does: "The file <path> ends at
    // line <n>, before its document does."), or, unless the options turn
    // the bound off, would expand past what one import may make
    // (TwxImportBound.h, the refusal naming the bound); the store is then
    // unchanged.
    bool importStore(TwxImporter::Opts& options, TwxStore& store) override;
    // Whether the source's first element is the format's root ("twx"), or
    // the options already name this format. Reads only up to the first
    // element.
    bool canImport(TwxImporter::Opts& options) override;
    // Both sides answer alike.
    toolkit::String getDescription() const override;
    toolkit::String getFormatName() const override;
    toolkit::String getOptionsHelp() const override;
    // Reads a TWX document held in a resource, then merges equal styles and
    // coordinate systems. Throws on failure.
    bool importResource(TwxResource& resource, TwxStore& store) override;

    // ---- Writing ---------------------------------------------------------------

    // Writes the store (or the options' selection of it) to the options'
    // output path, replacing an existing file only once the new one is
    // whole. False, with "The application failed to save: " and the reason
    // in the options' message, when the file cannot be written whole.
    bool exportStore(TwxExporter::Opts& options, TwxStore& store) override;
    // The options' format key is this converter's format name (ASCII case
    // ignored).
    bool canExport(TwxExporter::Opts& options) override;
    // The store written into a new in-memory resource (empty name and
    // content type) that the caller owns; null when nothing was written.
    TwxResource* exportToResource(TwxStore& store) override;
    // The whole document onto an open writer.
    virtual bool writeDocument(TwxStore& store, toolkit::XmlWriter& writer);
    // One `Folder` element; false, writing nothing, for a folder without
    // markups, links and views.
    virtual bool writeFolder(const TwixieCollection& folder, toolkit::XmlWriter& writer);
    // The element of one markup (the caller owns it). writeFolder writes
    // through it (and it through geometryElement) for converters of a
    // derived type; this converter formats the same text directly.
    virtual std::unique_ptr<TiXmlElement> placemarkElement(const Twixie& twixie);
    // The element of a point, polyline or polygon; null for other kinds.
    virtual std::unique_ptr<TiXmlElement> geometryElement(const TwxGeometry& geometry);
    // A new store holding the options' selection of the store's markups
    // and the resources they need (the caller deletes it); null when the
    // options select nothing or select everything.
    static TwxStore* selectForExport(TwxExporter::Opts& options, TwxStore& store);
    // Saves the store's resources into the options' folder (names that
    // would leave it are refused and logged) and gives the store an
    // attachment for each.
    static void dumpResources(TwxStore& store, TwxExporter::Opts& options);

    // ---- Element builders shared with the KML converter -----------------------

    static std::unique_ptr<TiXmlElement> schemaElement(const TwxSchema& schema, bool withFields);
    // Null for a system without code.
    static std::unique_ptr<TiXmlElement> coordSysElement(const TwxCoordSys& coordSys);
    // The `Style` element of a line, polygon or icon style; an icon's
    // `hotSpot` is written when it differs from (hotSpotOrigin,
    // hotSpotOrigin): 0 for TWX, 0.5 for KML. Null for other kinds.
    static std::unique_ptr<TiXmlElement> styleElement(const TwxStyle& style, double hotSpotOrigin);
    // The container's `ExtendedData`; null when it would be empty.
    static std::unique_ptr<TiXmlElement> extendedDataElement(const TwxDataContainer& container);
    // The `link` or `content` element of an attachment.
    static std::unique_ptr<TiXmlElement> linkElement(const TwxAttachment& attachment, const TwxStore& store);
    // The element printed compactly and written as it stands.
    static void writeElement(toolkit::XmlWriter& writer, const TiXmlElement& element);

    // ---- Reading steps (virtual for the KML converter) ---------------------

    // A new style from a `Style` element; null when it declares none.
    virtual std::unique_ptr<TwxStyle> readStyle(const TiXmlElement& element);
    // Reads the root and moves to `Document`, setting the store's version;
    // false when the document does not start that way. A format whose root
    // may hold its features directly (KML) may instead leave the reader on
    // the root: the walk then reads the root's children as the document's,
    // and the children of the root's `Document` children too.
    virtual bool readHeader(TwxStore& store, toolkit::XmlReader& reader);
    // One child element of `Document`; false stops the read.
    virtual bool readDocumentChild(TwxStore& store, const TiXmlElement& element);
    // One child element of a `Folder`; false stops the read.
    virtual bool readFolderChild(TwxStore& store, FolderSlot& slot, const TiXmlElement& element);
    // The style reference an element carries: the `href` of its `Style`
    // child, else the text of its `styleUrl` child; empty when none.
    virtual toolkit::String styleRefOf(const TiXmlElement& element);
    // The store's style the element refers to, or null when it refers to
    // none.
    virtual TwxStyle* findReferencedStyle(TwxStore& store, const TiXmlElement& element);
    // The whole walk: header, document children and folders, then the
    // finishing steps. False when the document is cut short or refused.
    virtual bool readStore(toolkit::XmlReader& reader, TwxStore& store);

    // ---- Element readers shared with other formats --------------------------

    // Extended data of a container (the store or a markup): free
    // properties, revisions, schema data, links and web links.
    void readExtendedData(const TiXmlElement& element, TwxStore& store, TwxDataContainer& container);
    // A `SchemaData` element (or the root of a form-data document) into the
    // container; the record, or null when the element names none. When the
    // store lacks the schema it names, its values become free properties
    // of the container (logged with the line read) and the answer is null.
    static TwxSchemaData* initSchemaData(const TiXmlElement& element, TwxDataContainer& container);
    // A `link` or `content` element appended to attachments (owned by
    // owner, which may be null for a folder's links); the attachment, or
    // null when the element yields none.
    TwxAttachment* readLink(const TiXmlElement& element, TwxStore& store, TwxAttachmentCollection& attachments,
                            TwxDataContainer* owner);
    // The attachment of a stored link (a placeholder resource when the
    // store lacks it); null, with a warning, when the element has no id or
    // names no attachment of the store. The caller owns the result.
    static TwxAttachment* constructLink(TwxStore& store, const toolkit::String& linkName,
                                        const TiXmlElement& element, TwxDataContainer* owner);
    // The values of a form-data attachment into the container (nothing for
    // the store itself). Throws "Invalid Form Def" when the bytes are no
    // XML.
    void loadFormData(TwxAttachment& attachment, TwxStore& store, TwxDataContainer& container);
    // Links written into the descriptions of old documents, as attachments
    // of the markup (only when it has none).
    void readDescriptionLinks(Twixie& twixie, TwxStore& store);
    // A form (a `Form` element naming a resource, form data or an XDP
    // document) into the store's schemas; the schema, or null when the
    // element names none. Throws "Resource Not Found: " + reference.
    TwxSchema* readForm(TwxStore& store, const TiXmlElement& element);

    // ---- Markups -----------------------------------------------------------

    // Why a part of a MultiGeometry was left out: it is empty, a
    // coordinate of it names no place, it is of a kind that is not read
    // (gx:Track), or it lies past the bounds on nesting and parts.
    enum class PartLeftOut { kEmpty, kUnreadable, kUnreadKind, kPastLimits };
    struct LeftOutPart {
        PartLeftOut why;
        // For the log: "empty Point", "gx:Track".
        std::string detail;
        // How many parts this entry stands for (parts past the bound are
        // passed over in bulk).
        int count = 1;
    };

    // A placemark's geometry as read: the geometry (null for none, or for
    // a kind that is not read), or why its element holds none usable. A
    // MultiGeometry gives its first usable part as the geometry, its other
    // usable parts in moreParts (each becomes a markup of its own, with the
    // placemark's texts and values), and the parts it left out.
    struct PlacemarkGeometry {
        std::unique_ptr<TwxGeometry> geometry;
        std::vector<std::unique_ptr<TwxGeometry>> moreParts;
        std::vector<LeftOutPart> leftOutParts;
        // Empty when usable; else why not, for the log: "empty Polygon",
        // "LineString with an unreadable coordinate (\"abc\")".
        std::string unusable;
        // The unusable geometry holds no coordinate that names a place.
        bool empty = false;
    };

    // A `Placemark` element into the slot's folder (made when empty): the
    // markup is appended unless the folder holds one of its id. A placemark
    // whose geometry is unusable (empty, or a coordinate that names no
    // place) is skipped, counted in the import's report and logged with its
    // line: the rest of the document is read. A MultiGeometry makes one
    // markup per usable part, each with the placemark's texts and values
    // (the first under the placemark's id, the others under new ones), read
    // once and shared by all of them; the parts it leaves out are counted
    // and logged.
    void readPlacemark(TwxStore& store, FolderSlot& slot, const TiXmlElement& element);
    // A new markup of the store read from a `Placemark` element; the caller
    // owns it. An unusable geometry leaves it without one. Throws when its
    // extended data cannot be read.
    std::unique_ptr<Twixie> readTwixie(TwxStore& store, const TiXmlElement& element);
    // The geometry of a placemark element, or null (with a warning for a
    // kind that is not read; silently for an unusable one). Polygon rings
    // are closed: a copy of the first coordinate is appended when the last
    // is not equal to it.
    std::unique_ptr<TwxGeometry> readGeometry(const TiXmlElement& placemark);
    // A `views` element into the slot's folder (made when empty).
    void readViews(TwxStore& store, FolderSlot& slot, const TiXmlElement& element);

    // Standing on a document's first element: whether it is a TWX store's
    // root, `twx` (no prefix), as canImport judges a document.
    static bool isTwxRoot(toolkit::XmlReader& reader);

protected:
    // Reads to the first element: false when there is none.
    static bool moveToFirstElement(toolkit::XmlReader& reader);
    // Reads to the first element: true when it is named rootName.
    static bool readRoot(toolkit::XmlReader& reader, const char* rootName);
    // Standing on the document's first element: whether it is this
    // format's root (named as the format, "twx"). prefix receives the
    // namespace prefix, with its colon, that the document's element names
    // carry and are compared without: none for TWX.
    virtual bool isRootElement(toolkit::XmlReader& reader, std::string& prefix);
    // For the rest of the read, element names are compared without prefix
    // (see TwxXmlReadSession::elementPrefix). For readHeader.
    void dropElementPrefix(const std::string& prefix);
    // From the root element on to its first `Document` child, skipping
    // other elements with their content; false when the root ends first.
    static bool moveToDocument(toolkit::XmlReader& reader);
    // The slot's folder, made (named by a newly generated id) when empty.
    static TwixieCollection& folderOf(TwxStore& store, FolderSlot& slot);

    // A `CoordSys` element under `Document`: a new entry of the store
    // unless it is a reference or its id is held.
    void readCoordSysElement(TwxStore& store, const TiXmlElement& element);
    // A `Style` element under `Document`: a new style of the store unless
    // it refers to one.
    void readStyleElement(TwxStore& store, const TiXmlElement& element);

    // Repairs the resources of a zip package of store version 1.0 or
    // older (content types, kind folders); nothing for other archives.
    void repairLegacyPackage(TwxStore& store);

private:
    // exportStore's work; throws toolkit::XmlWriterError or TwxException.
    bool writeStoreFile(TwxExporter::Opts& options, TwxStore& store);
    bool readFolder(toolkit::XmlReader& reader, TwxStore& store);
    // The name of the element (or end element) the reader stands on, without
    // the read's element prefix.
    toolkit::String elementName(toolkit::XmlReader& reader) const;
    // A tree taken from the reader, its element names without the read's
    // element prefix.
    std::unique_ptr<TiXmlElement> currentTree(toolkit::XmlReader& reader) const;
    // Whether the source's text starts with this format's root element.
    bool startsWithRoot(const std::string& text);
    // Merges equal styles and sets the default coordinate system from the
    // store's "coordsys" value.
    void finishDocument(TwxStore& store);
    // Reads the file into the store: false when it is no whole document,
    // and the store is then unchanged. Throws for a missing file, and, when
    // bounded, for a document past what one import may expand to
    // (TwxImportBound.h), before anything is read.
    bool readDocument(const toolkit::String& path, TwxStore& store, bool bounded);
    // The id texts of the folder's markups, kept up to date by the read;
    // null outside a read.
    TwxXmlReadSession::IdSet* folderIds(const TwixieCollection& folder);
    void addDocumentView(TwxStore& store, TwixieCollection& folder);
    void appendFrame(const TiXmlElement& element, TwxView& view);

    // Whether markups are read from views of the pull reader's nodes, never
    // made into trees. Converters of a derived type (the KML converter) read
    // every element as a tree, through their overrides.
    bool readsMarkupViews() const;
    // One child element of a `Folder` (into slot), or of the `Document`
    // when slot is null, the reader standing on it; false stops the read.
    bool readChildElement(toolkit::XmlReader& reader, TwxStore& store, FolderSlot* slot);

    // The element readers, written once for both kinds of element handle
    // (TwxXmlElementAccess.h): `const TiXmlElement*` and a view.
    template <class Element>
    void readPlacemarkOf(TwxStore& store, FolderSlot& slot, Element element);
    // The markup of a placemark, given its geometry (null for none).
    template <class Element>
    std::unique_ptr<Twixie> readTwixieOf(TwxStore& store, Element element, std::unique_ptr<TwxGeometry> geometry);
    template <class Element>
    void settleId(const TwxStore& store, Twixie& twixie, Element element);
    template <class Element>
    void readPlacemarkFields(TwxStore& store, Twixie& twixie, Element element, std::unique_ptr<TwxGeometry> geometry);
    template <class Element>
    PlacemarkGeometry readGeometryOf(Element placemark);
    template <class Element>
    void reportSkippedPlacemark(const PlacemarkGeometry& geometry, Element element);
    template <class Element>
    void reportLeftOutParts(const PlacemarkGeometry& geometry, Element element);
    template <class Element>
    void readExtendedDataOf(Element element, TwxStore& store, TwxDataContainer& container);
    template <class Element>
    static TwxSchemaData* initSchemaDataOf(Element element, TwxDataContainer& container, TwxXmlReadSession* session);
    template <class Element>
    TwxAttachment* readLinkOf(Element element, TwxStore& store, TwxAttachmentCollection& attachments,
                              TwxDataContainer* owner);
    template <class Element>
    static TwxAttachment* constructLinkOf(TwxStore& store, const toolkit::String& linkName, Element element,
                                          TwxDataContainer* owner);
    // The reference of normaliseReference's result, remembered in the
    // session's memo that slot names for the next reference of the same
    // text.
    using ReferenceMemoSlot = TwxXmlReadSession::ReferenceMemo TwxXmlReadSession::*;
    TwxRef normalisedReference(std::string_view text, ReferenceMemoSlot slot);
    // The style reference of a placemark: through styleRefOf for a tree
    // (a derived converter may read it its own way), by this format's rule
    // for a view; storage may hold it.
    std::string_view placemarkStyleRef(const TiXmlElement* element, std::string& storage);
    std::string_view placemarkStyleRef(toolkit::XmlElementView element, std::string& storage);

    // Set while readStore runs.
    TwxXmlReadSession* session_ = nullptr;
    // The report of the import that importStore runs; null otherwise.
    TwxImportReport* report_ = nullptr;
    // Set while readDocument reads on trial (see TwxXmlReadSession::trial).
    bool trialRead_ = false;
};

// ---- Helpers of the readers --------------------------------------------

// The folder of a resource kind ("Quillon" -> "Photo", ..., "Ordavel" ->
// "Forms", "Geo<x>" -> "<x>"); empty for any other content type.
toolkit::String resourceKindFolder(const toolkit::String& contentType);
// Repairs the content type and name of a resource of an old package: a
// missing type taken from the name's prefix, the kind's folder put before
// the name, forms and PDF documents recognised by extension.
void normaliseLegacyResource(toolkit::String& contentType, toolkit::String& name);
// Gives the store its time stamp and first revision when it has no time
// stamp yet: from the archive's file times, else the current time.
void ensureStoreTimestamp(TwxStore& store);
// A style or coordinate-system reference reduced to its id in text form
// ("#" + normalised id).
toolkit::String normaliseReference(const toolkit::String& text);
// The text content of an element (all text children, in order); empty
// for none.
toolkit::String elementText(const TiXmlElement& element);
// The text of the first child element of that name; empty when none.
toolkit::String childText(const TiXmlElement& element, const char* name);
// The attribute's text, or empty.
toolkit::String attributeText(const TiXmlElement& element, const char* name);
// An unsigned number read with the C prefix rules ("0x" hexadecimal, a
// leading "0" octal, else decimal); 0 when unreadable.
uint32_t prefixedUnsigned(const toolkit::String& text);
// Parses bytes into a TinyXML document keeping white space in texts; false
// on a parse error.
bool parseXmlKeepingSpace(TiXmlDocument& document, std::string_view bytes);

} // namespace vantorel::twx
