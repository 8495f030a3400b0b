/*
 * Checks TiHtmlPrinter mainly by comparing it with TinyXML's own TiXmlPrinter. A test parses a
 * document, walks it with a fresh printer per layout through one shared template, and compares the
 * two strings. Where the printers must differ, in escaped text, mixed content and CDATA, the
 * expected string is either derived from TiXmlPrinter's output or written out in full.
 */
#include "toolkit/xml/TiHtmlPrinter.h"
#include "toolkit/xml/TiXmlLoad.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

using vantorel::toolkit::TiHtmlPrinter;

namespace {

enum class Layout { Default, Custom, Stream };

// Printer may be either class, since both offer the same setters and getters. A new printer per
// call keeps settings and output from leaking between layouts.
template <class Printer>
std::string print(const TiXmlDocument& doc, Layout layout) {
    Printer printer;
    if (layout == Layout::Custom) {
        printer.SetIndent("\t");
        printer.SetLineBreak("\r\n");
    } else if (layout == Layout::Stream) {
        printer.SetStreamPrinting();
    }
    doc.Accept(&printer);
    EXPECT_EQ(printer.Size(), printer.Str().size());
    // The return type makes a copy, so the text outlives the local printer that owns the buffer.
    return printer.CStr();
}

// Returns void because ASSERT_TRUE needs it; a failure leaves this helper, not the calling test.
void parse(TiXmlDocument& doc, const char* text) {
    ASSERT_TRUE(vantorel::toolkit::TiXmlLoad::fromBytes(doc, text)) << doc.ErrorDesc();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the pattern
    // isn't replaced again. The pattern must not be empty, as it would match forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const Layout kLayouts[] = {Layout::Default, Layout::Custom, Layout::Stream};

// Without escaped text or mixed content both printers write the same.
TEST(TiHtmlPrinter, PrintsAsTinyXmlDoes) {
    TiXmlDocument doc;
    parse(doc,
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
          "<!DOCTYPE html>"
          "<!-- head -->"
          "<html lang=\"en\"><body class=\"a&amp;b\" title='say \"hi\"'>"
          "<p>plain text</p><br/><div><span>one</span><img src=\"x.png\" alt=\"&lt;x&gt;\"/></div>"
          "<!--inner-->"
          "</body></html>");
    for (Layout layout : kLayouts)
        EXPECT_EQ(print<TiHtmlPrinter>(doc, layout), print<TiXmlPrinter>(doc, layout)) << int(layout);
    // The reproduction really covers the settings and the node kinds above.
    EXPECT_NE(print<TiHtmlPrinter>(doc, Layout::Custom).find("\r\n\t\t<p>plain text</p>\r\n"), std::string::npos);
    EXPECT_NE(print<TiHtmlPrinter>(doc, Layout::Default).find("<br />"), std::string::npos);
}

// Text is written as stored; attribute values keep their encoding.
TEST(TiHtmlPrinter, WritesTextUnescaped) {
    TiXmlDocument doc;
    parse(doc, "<td title=\"&lt;b&gt;\"><i>&lt;b&gt;bold&lt;/b&gt; &amp; &quot;more&quot;</i></td>");
    for (Layout layout : kLayouts) {
        // The pattern starts with "&lt;b&gt;bold", which the title value "&lt;b&gt;" doesn't
        // match, so the attribute stays encoded in the expected string.
        const std::string expected =
            replaceAll(print<TiXmlPrinter>(doc, layout), "&lt;b&gt;bold&lt;/b&gt; &amp; &quot;more&quot;",
                       "<b>bold</b> & \"more\"");
        EXPECT_EQ(print<TiHtmlPrinter>(doc, layout), expected) << int(layout);
    }
    EXPECT_EQ(print<TiHtmlPrinter>(doc, Layout::Stream), "<td title=\"&lt;b&gt;\"><i><b>bold</b> & \"more\"</i></td>");
}

// Text among other children, and CDATA, carry no indentation or line break
// of their own.
TEST(TiHtmlPrinter, MixedContentAndCdata) {
    TiXmlDocument doc;
    parse(doc, "<p>one &amp;<b>two</b>three<![CDATA[<x> & y]]></p>");
    EXPECT_EQ(print<TiXmlPrinter>(doc, Layout::Stream), "<p>one &amp;<b>two</b>three<![CDATA[<x> & y]]></p>");
    EXPECT_EQ(print<TiHtmlPrinter>(doc, Layout::Stream), "<p>one &<b>two</b>three<x> & y</p>");
    // The break after <p> and the four spaces and break around <b> belong to the elements; the
    // text and CDATA add nothing.
    EXPECT_EQ(print<TiHtmlPrinter>(doc, Layout::Default), "<p>\none &    <b>two</b>\nthree<x> & y</p>\n");

    TiXmlDocument cdataOnly;
    parse(cdataOnly, "<a><![CDATA[x < y]]></a>");
    // A lone CDATA child still gets the break after <a>, unlike a lone plain text, which stays on
    // its element's line.
    EXPECT_EQ(print<TiHtmlPrinter>(cdataOnly, Layout::Default), "<a>\nx < y</a>\n");
}

TEST(TiHtmlPrinter, SettingsAndBuiltTrees) {
    TiHtmlPrinter printer;
    EXPECT_STREQ(printer.Indent(), "    ");
    EXPECT_STREQ(printer.LineBreak(), "\n");
    // Null counts as an empty string, so the output below ends without a line break.
    printer.SetIndent(nullptr);
    printer.SetLineBreak(nullptr);
    EXPECT_STREQ(printer.Indent(), "");
    EXPECT_STREQ(printer.LineBreak(), "");

    // A tree built in memory may hold any text.
    TiXmlElement div("div");
    // LinkEndChild takes ownership, so div deletes the text node.
    div.LinkEndChild(new TiXmlText("<script>1 < 2</script>"));
    div.Accept(&printer);
    EXPECT_EQ(printer.Str(), "<div><script>1 < 2</script></div>");
}

} // namespace
