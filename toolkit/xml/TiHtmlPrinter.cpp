#include "toolkit/xml/TiHtmlPrinter.h"

namespace vantorel::toolkit {

bool TiHtmlPrinter::VisitEnter(const TiXmlDocument&) { return true; }

bool TiHtmlPrinter::VisitExit(const TiXmlDocument&) { return true; }

bool TiHtmlPrinter::VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) {
    doIndent();
    buffer_ += '<';
    buffer_ += element.ValueStr();
    for (const TiXmlAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next()) {
        buffer_ += ' ';
        attribute->Print(nullptr, 0, &buffer_);
    }
    const TiXmlNode* first = element.FirstChild();
    if (!first) {
        buffer_ += " />";
        doLineBreak();
    } else {
        buffer_ += '>';
        const TiXmlText* onlyText = first->ToText();
        if (onlyText && element.LastChild() == first && !onlyText->CDATA())
            simpleTextPrint_ = true; // the text and the end tag follow on this line
        else
            doLineBreak();
    }
    ++depth_;
    return true;
}

bool TiHtmlPrinter::VisitExit(const TiXmlElement& element) {
    --depth_;
    if (!element.FirstChild())
        return true;
    if (simpleTextPrint_)
        simpleTextPrint_ = false;
    else
        doIndent();
    buffer_ += "</";
    buffer_ += element.ValueStr();
    buffer_ += '>';
    doLineBreak();
    return true;
}

bool TiHtmlPrinter::Visit(const TiXmlText& text) {
    buffer_ += text.ValueStr();
    return true;
}

bool TiHtmlPrinter::Visit(const TiXmlDeclaration& declaration) {
    doIndent();
    declaration.Print(nullptr, 0, &buffer_);
    doLineBreak();
    return true;
}

bool TiHtmlPrinter::Visit(const TiXmlComment& comment) {
    doIndent();
    buffer_ += "<!--";
    buffer_ += comment.ValueStr();
    buffer_ += "-->";
    doLineBreak();
    return true;
}

bool TiHtmlPrinter::Visit(const TiXmlUnknown& unknown) {
    doIndent();
    buffer_ += '<';
    buffer_ += unknown.ValueStr();
    buffer_ += '>';
    doLineBreak();
    return true;
}

void TiHtmlPrinter::doIndent() {
    for (int i = 0; i < depth_; ++i)
        buffer_ += indent_;
}

} // namespace vantorel::toolkit
