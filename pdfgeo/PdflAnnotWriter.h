#pragma once
// Writes one markup of a store onto the page of a map frame of an open geo
// document as a markup annotation: the markup's coordinates projected onto
// the page through the map frame, its texts, colours and line width, the
// identifiers of markup and map frame in the annotation's "PXRW:Info"
// record and, for stamps, an appearance drawn from the stamp catalogue or
// from the markup's JPEG image. An annotation already showing the same
// markup is replaced. No pop-up annotations are made.
//
// The markup converter's exporter (PdflTwxConverter) calls these directly;
// each operation stands alone and the class keeps no state, so every
// member is static.
//
// Changes are made in memory, in the document's Cos document; the host
// saves them with the document. Objects made here belong to that document;
// the host page, a stamp file and the memory streams are released before
// each operation returns.
//
// Failures: the stamp writers turn every host error and exception into
// false (the markup then becomes a "Text" annotation). Host errors of the
// other operations (a page the document does not hold, a closed document)
// pass through to the caller, with the page released. Host user-interface
// thread only.

#include "host/Cos.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"

#include <cstddef>

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::twx {
class Twixie;
class TwxStore;
class TwxStyle;
class TwxUuid;
} // namespace vantorel::twx

namespace vantorel::acrokit {

class PdflGeoDoc;
class ShownMarkups;

class PdflAnnotWriter {
public:
    // The region mode of Mapframe::selectPointsInRegion that keeps page
    // points inside the square from -14400 to 14400 page units.
    static constexpr int kPageSquareRegion = 2;
    // "F" of an annotation that replaced one of the same markup (and of
    // every image stamp): printable; of any other new one: printable and
    // locked (4 + 128).
    static constexpr int kFlagsReplaced = 4;
    static constexpr int kFlagsNew = 132;

    // Writes the markup onto the map frame's page of the document's host
    // document, replacing the first annotation there that shows it
    // (removeAnnotForMarkup). resourceStore holds the stamp images (the
    // markup's own store); null allows no image stamp. Answers true when an
    // annotation was written, false when the document has no host document
    // or no page point results (the page is then left untouched). Ends with
    // the host's annotation-changed notification for "Rect".
    // A writer of many markups onto the page passes the page's
    // ShownMarkups, made before the first: the page is then looked through
    // only for a markup that it may show, and the markup written is added.
    static bool exportToPage(PdflGeoDoc& document, twx::TwxStore* resourceStore,
                             const geokit::Mapframe& mapframe, twx::Twixie& markup,
                             ShownMarkups* shown = nullptr);

    // Writes the markup as exportToPage does, except that the annotations
    // already showing it stay on the page untouched, so that no removal of
    // theirs is noticed; the new annotation comes after them, at the end of
    // the page's "Annots" array, with the flags of a new one.
    static bool exportBesideShown(PdflGeoDoc& document, twx::TwxStore* resourceStore,
                                  const geokit::Mapframe& mapframe, twx::Twixie& markup,
                                  ShownMarkups* shown = nullptr);

    // Takes the first annotation of the page whose "PXRW:Info" "TWX", read
    // as an identifier, equals id out of the page's "Annots" array; true
    // when one was taken out. The dictionary itself stays in the document.
    static bool removeAnnotForMarkup(const twx::TwxUuid& id, host::PDPage page);

    // A new indirect dictionary with "Type" /Annot and "Rect" [0 0 0 0],
    // appended at the end of the page's "Annots" (made, direct, when
    // missing). doc is the page's document.
    static host::CosObj newPageAnnot(host::PDPage page, host::PDDoc doc);

    // "BS" with "W" for line and polygon styles, "IC" and "CA" for polygon
    // styles that fill, and "C" for every style; nothing for a null style.
    static void writeAnnotStyle(const twx::TwxStyle* style, host::CosDoc doc, host::CosObj annot);

    // The markup's style: the store's style its reference names (the id
    // "default" names the store's default style); null without a reference
    // or when the store does not hold the named style.
    static twx::TwxStyle* styleOf(const twx::Twixie& markup);

    // Draws the stamp page of the catalogue entry whose reference equals the
    // markup's icon reference as the annotation's normal appearance, with
    // its upper-left corner on the page point (x, y) of targetDoc, and
    // names the annotation after the stamp ("Name", as the stamp tool
    // does). True, with rect the annotation's rectangle, when it was drawn.
    static bool catalogueStampAppearance(const twx::Twixie& markup, double x, double y, host::PDDoc targetDoc,
                                         host::CosObj annot, host::FixedRect& rect);

    // Draws the markup's JPEG resource (found in resourceStore by the icon
    // reference) at the icon's scale with its upper-left corner on (x, y):
    // "F" 4, and "AP" "N" a form painting the image stream "stampImage".
    // Sets the icon style's colour to opaque black. False, with the
    // annotation untouched, when there is no such resource, it is no JPEG,
    // or no image size can be read from it. True, with rect, when drawn.
    static bool imageStampAppearance(twx::Twixie& markup, double x, double y, twx::TwxStore* resourceStore,
                                     host::CosDoc doc, host::CosObj annot, host::FixedRect& rect);

    // The pixel size of a JPEG from its first start-of-frame segment (any of
    // the markers C0-C3, C5-C7, C9-CB and CD-CF), and its number of colour
    // components when asked. False when the data is no JPEG, a segment runs
    // past the end, no start of frame comes before the scan data, the size
    // found is zero, or the components are neither 1 (grey), 3 nor 4 (CMYK).
    static bool readJpegSize(const unsigned char* data, std::size_t size, int& width, int& height,
                             int* components = nullptr);

    // The content text of an image stamp's form, numbers in the "C" locale.
    static toolkit::String imageStampContent(double scale, double left, double bottom, int width, int height);

    // A new indirect stream holding the bytes unchanged (no filter); null on
    // a host error.
    static host::CosObj newCosStreamFromBytes(host::CosDoc doc, const void* bytes, std::size_t length);

private:
    // exportToPage, replacing an annotation that shows the markup only with
    // replaceShown.
    static bool writeOnPage(PdflGeoDoc& document, twx::TwxStore* resourceStore, const geokit::Mapframe& mapframe,
                            twx::Twixie& markup, ShownMarkups* shown, bool replaceShown);
};

} // namespace vantorel::acrokit
