#include "host/FormRaster.h"

#include "host/DocImpl.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <deque>
#include <locale>
#include <sstream>

namespace host {

namespace {

// Marks and markers are drawn again at every repaint, a few at a time.
constexpr std::size_t KeptFormPictures = 16;

struct KeptPicture {
    CosObj form;
    std::uint64_t changeCount = 0;
    int width = 0;
    int height = 0;
    AVDevRect part;
    std::shared_ptr<const FormPicture> picture;
};

std::deque<KeptPicture>& keptPictures() {
    static std::deque<KeptPicture> kept;
    return kept;
}

struct FormBox {
    double left, bottom, right, top;
};

// The form's bounding box as its matrix places it; false for a box of no area.
bool placedBox(QPDFObjectHandle form, FormBox& box) {
    QPDFObjectHandle bbox = form.getDict().getKey("/BBox");
    if (!bbox.isArray() || bbox.getArrayNItems() != 4)
        return false;
    double b[4];
    for (int i = 0; i < 4; ++i) {
        if (!bbox.getArrayItem(i).isNumber())
            return false;
        b[i] = numberValue(bbox.getArrayItem(i));
    }
    double m[6] = {1, 0, 0, 1, 0, 0};
    QPDFObjectHandle matrix = form.getDict().getKey("/Matrix");
    if (matrix.isArray() && matrix.getArrayNItems() == 6)
        for (int i = 0; i < 6; ++i)
            if (matrix.getArrayItem(i).isNumber())
                m[i] = numberValue(matrix.getArrayItem(i));
    box = FormBox{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (double x : {b[0], b[2]})
        for (double y : {b[1], b[3]}) {
            const double px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
            box = FormBox{std::min(box.left, px), std::min(box.bottom, py), std::max(box.right, px),
                      std::max(box.top, py)};
        }
    return std::isfinite(box.right - box.left) && std::isfinite(box.top - box.bottom) && box.right > box.left &&
           box.top > box.bottom;
}

// A PDF of one width × height page that shows the form scaled onto it.
std::string pageShowingForm(QPDFObjectHandle form, const FormBox& box, int width, int height) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle copy = pdf.copyForeignObject(form);
    std::ostringstream content;
    content.imbue(std::locale::classic());  // '.' whatever locale a plug-in set
    content.precision(9);
    const double sx = width / (box.right - box.left), sy = height / (box.top - box.bottom);
    content << "q " << sx << " 0 0 " << sy << ' ' << -box.left * sx << ' ' << -box.bottom * sy << " cm /Fm Do Q";
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fm", copy);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(0, 0, width, height)));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.str()));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::shared_ptr<const FormPicture> drawForm(CosObj form, int width, int height, const AVDevRect& part) {
    QPDFObjectHandle object = node(form).object;
    FormBox box{};
    if (!translated([&] { return placedBox(object, box); }))
        return nullptr;
    const std::string pdf = translated([&] { return pageShowingForm(object, box, width, height); });
    auto picture = std::make_shared<FormPicture>();
    picture->overBlack = RgbRaster(part.right - part.left, part.bottom - part.top);
    picture->overBlack.paper = 0x000000;
    picture->overWhite = RgbRaster(part.right - part.left, part.bottom - part.top);
    detail::drawFirstPageOfPdf(pdf, part.left, part.top, {&picture->overBlack, &picture->overWhite});
    return picture;
}

} // namespace

std::shared_ptr<const FormPicture> formPicture(CosObj form, int width, int height, const AVDevRect& part) {
    if (cosType(form) != CosType::Stream)
        raiseError(errors::ObjectKind, "(a form XObject is a stream)");
    if (width > MaxFormSide || height > MaxFormSide || part.left < 0 || part.top < 0 || part.right > width ||
        part.bottom > height || part.right <= part.left || part.bottom <= part.top)
        return nullptr;
    const std::uint64_t changeCount = node(form).doc->changeCount;
    std::deque<KeptPicture>& kept = keptPictures();
    for (const KeptPicture& k : kept)
        if (k.form == form && k.changeCount == changeCount && k.width == width && k.height == height &&
            k.part == part)
            return k.picture;
    std::shared_ptr<const FormPicture> picture = drawForm(form, width, height, part);
    kept.push_back(KeptPicture{form, changeCount, width, height, part, picture});
    if (kept.size() > KeptFormPictures)
        kept.pop_front();
    return picture;
}

} // namespace host
