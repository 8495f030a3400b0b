#pragma once
// A TinyXML printer for HTML output: it prints exactly as TinyXML's own
// TiXmlPrinter does (same indentation and line-break settings, elements
// without children self-closed, attribute values entity-encoded), except
// that a text node's value, CDATA included, is appended as it stands:
// without entity encoding, indentation or line break. Text therefore may
// carry markup of its own.
//
// TiXmlPrinter keeps its state private, so this is a visitor of its own
// that reproduces it; its accessors keep TiXmlPrinter's names so that it
// can stand wherever that printer stood.

#include <tinyxml.h>

#include <cstddef>
#include <string>

namespace vantorel::toolkit {

class TiHtmlPrinter : public TiXmlVisitor {
public:
    TiHtmlPrinter() = default;

    bool VisitEnter(const TiXmlDocument& document) override;
    bool VisitExit(const TiXmlDocument& document) override;
    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* firstAttribute) override;
    bool VisitExit(const TiXmlElement& element) override;
    bool Visit(const TiXmlDeclaration& declaration) override;
    bool Visit(const TiXmlText& text) override;
    bool Visit(const TiXmlComment& comment) override;
    bool Visit(const TiXmlUnknown& unknown) override;

    // Indentation per level (four spaces unless set; null means none).
    void SetIndent(const char* indent) { indent_ = indent ? indent : ""; }
    const char* Indent() const { return indent_.c_str(); }
    // Line break after each line ("\n" unless set; null means none).
    void SetLineBreak(const char* lineBreak) { lineBreak_ = lineBreak ? lineBreak : ""; }
    const char* LineBreak() const { return lineBreak_.c_str(); }
    // No indentation and no line breaks: the most compact output.
    void SetStreamPrinting() {
        indent_.clear();
        lineBreak_.clear();
    }

    // The output so far.
    const char* CStr() const { return buffer_.c_str(); }
    size_t Size() const { return buffer_.size(); }
    const std::string& Str() const { return buffer_; }

private:
    void doIndent();
    void doLineBreak() { buffer_ += lineBreak_; }

    int depth_ = 0;
    // Set while inside an element whose only child is one plain text: that
    // element is printed on one line.
    bool simpleTextPrint_ = false;
    std::string buffer_;
    std::string indent_ = "    ";
    std::string lineBreak_ = "\n";
};

} // namespace vantorel::toolkit
