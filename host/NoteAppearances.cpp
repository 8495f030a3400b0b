#include "host/NoteAppearances.h"

#include "host/DocImpl.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace host {

namespace {

// The icon names the renderer draws itself.
constexpr std::array<const char*, 9> kDrawnIcons = {"/Note",         "/Comment", "/Key",   "/Help",  "/NewParagraph",
                                                    "/Paragraph",    "/Insert",  "/Cross", "/Circle"};

// Annotations a page may list before the rest are left alone: a hostile
// file cannot make every drawing walk a huge array.
constexpr int kMostAnnotationsAPage = 100000;

bool needsPicture(QPDFObjectHandle annot) {
    if (!annot.isDictionary() || !annot.getKey("/Subtype").isNameAndEquals("/Text") || annot.hasKey("/AP"))
        return false;
    QPDFObjectHandle icon = annot.getKey("/Name");
    const std::string name = icon.isName() ? icon.getName() : "/Note";
    for (const char* drawn : kDrawnIcons)
        if (name == drawn)
            return false;
    return true;
}

// The fill colour operator of the note's /C (grey, RGB or CMYK); yellow for
// none or one the renderer could not read.
std::string fillColour(QPDFObjectHandle annot) {
    QPDFObjectHandle colour = annot.getKey("/C");
    std::string numbers;
    const int count = colour.isArray() ? colour.getArrayNItems() : 0;
    if (count != 1 && count != 3 && count != 4)
        return "1 1 0 rg";
    for (int i = 0; i < count; ++i) {
        double value = 0;
        if (!colour.getArrayItem(i).getValueAsNumber(value) || !(value >= 0 && value <= 1))
            return "1 1 0 rg";
        char text[32];
        std::snprintf(text, sizeof text, "%.3f ", value);
        numbers += text;
    }
    return numbers + (count == 1 ? "g" : count == 3 ? "rg" : "k");
}

// The picture's drawing in a 20 x 20 box, which the renderer fits to the
// note's rectangle: outlined in black so that it shows on any map.
std::string pictureContent(bool arrow, const std::string& colour) {
    const std::string shape = arrow ? "1 19 m 11 19 l 7.5 15.5 l 18 5 l 15 2 l 4.5 12.5 l 1 9 l h B\n"
                                    : "2 2 16 16 re B\n";
    return "q\n" + colour + "\n0 G 1 w 1 j\n" + shape + "Q\n";
}

QPDFObjectHandle picture(DocImpl& doc, bool arrow, const std::string& colour) {
    const std::string content = pictureContent(arrow, colour);
    QPDFObjectHandle& kept = doc.notePictures[content];
    if (kept.isStream())
        return kept;
    kept = QPDFObjectHandle::newStream(doc.pdf.get(), content);
    QPDFObjectHandle dict = kept.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 20 20]"));
    return kept;
}

} // namespace

NoteAppearances::NoteAppearances(DocImpl& doc) {
    try {
        for (QPDFObjectHandle page : doc.pageList) {
            QPDFObjectHandle annots = page.getKey("/Annots");
            const int count = annots.isArray() ? std::min(annots.getArrayNItems(), kMostAnnotationsAPage) : 0;
            for (int i = 0; i < count; ++i) {
                QPDFObjectHandle annot = annots.getArrayItem(i);
                if (!needsPicture(annot))
                    continue;
                QPDFObjectHandle icon = annot.getKey("/Name");
                const bool arrow = icon.isName() && icon.getName() == "/UpLeftArrow";
                QPDFObjectHandle appearance = QPDFObjectHandle::newDictionary();
                appearance.replaceKey("/N", picture(doc, arrow, fillColour(annot)));
                annot.replaceKey("/AP", appearance);
                lent_.push_back(annot);
            }
        }
    } catch (...) {
        for (QPDFObjectHandle& annot : lent_)
            annot.removeKey("/AP");
        throw;
    }
}

NoteAppearances::~NoteAppearances() {
    for (QPDFObjectHandle& annot : lent_)
        annot.removeKey("/AP");
}

} // namespace host
