// Full-width folding against Python's NFKC normalisation, numbers typed in
// full-width digits, product-titled message boxes reaching the dialog seam,
// and the translations every window takes. None of it needs a display.
#include "guikit/FullWidth.h"
#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/tests/WxCatalog.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vantorel::guikit;
using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::systemPython;
using vantorel::testing::toolAvailable;

TEST(FullWidthFold, FoldsLikeNfkcOverTheFullWidthAsciiBlock) {
    ASSERT_TRUE(toolAvailable(systemPython())) << missingTool(systemPython());
    // One line per code point U+FF01..U+FF5F: the NFKC form's code points.
    const auto oracle = runCommand(
        systemPython() + " -c 'import unicodedata\n"
        "for c in range(0xFF01, 0xFF60):\n"
        "    print(\" \".join(str(ord(x)) for x in unicodedata.normalize(\"NFKC\", chr(c))))'");
    ASSERT_TRUE(oracle.ok());
    std::istringstream lines(oracle.output);
    std::string line;
    for (unsigned code = 0xFF01; code <= 0xFF5E; ++code) {
        ASSERT_TRUE(std::getline(lines, line));
        const wxString folded = foldFullWidth(wxString(wxUniChar(code)));
        ASSERT_EQ(folded.length(), 1u);
        EXPECT_EQ(std::to_string(folded[0].GetValue()), line) << std::hex << code;
    }
    // U+FF5F (a full-width parenthesis NFKC does fold) lies outside the block.
    EXPECT_EQ(foldFullWidth(wxString(wxUniChar(0xFF5F))), wxString(wxUniChar(0xFF5F)));
    EXPECT_EQ(foldFullWidth(wxString()), wxString());
}

TEST(FullWidthFold, ParsesFullWidthDigits) {
    const struct {
        const wchar_t* text;
        bool parses;
        long value;
    } cases[] = {
        {L"\uFF11\uFF12\uFF13", true, 123},
        {L"\uFF0D\uFF14\uFF12", true, -42},
        {L"12\uFF13", true, 123},
        {L"\uFF11\uFF12x", false, 0},
        {L"", false, 0},
    };
    for (const auto& c : cases) {
        long value = 0;
        EXPECT_EQ(parseLongFolded(wxString(c.text), &value), c.parses) << wxString(c.text).utf8_string();
        if (c.parses) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(ProductMessageBoxes, ReachTheSeamWithTheProductTitle) {
    platform::RecordingAnswerer script;
    platform::ScopedAnswerer scope(script);
    setProductTitle(wxString());
    messageBox("plain");
    setProductTitle("Vantorel Toolbar");
    messageBoxUtf8("Gr\xC3\xB6\xC3\x9F" "e \xE2\x84\x83");
    messageBoxW(u"Karte \U0001F5FA");
    setProductTitle(wxString());

    ASSERT_EQ(script.boxes().size(), 3u);
    EXPECT_EQ(script.boxes()[0].caption, "Vantorel Orvanta");
    EXPECT_EQ(script.boxes()[0].text, "plain");
    EXPECT_EQ(script.boxes()[1].caption, "Vantorel Toolbar");
    EXPECT_EQ(script.boxes()[1].text, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x84\x83");
    EXPECT_EQ(script.boxes()[2].text, "Karte \xF0\x9F\x97\xBA");
    for (const auto& box : script.boxes()) {
        EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
        EXPECT_EQ(box.icon, platform::BoxIcon::Information);
    }
}

// Every window translates through these: the catalogue's text as wx and as
// UTF-8 text, several in order, in a product box; an empty or null text
// stays empty.
TEST(TranslatedTexts, ReadTheCatalogueInOrder) {
    WxCatalog catalog("guikit-text-test", {{"Map", "Karte"}, {"Size", "Gr\xC3\xB6\xC3\x9F" "e"}});
    ASSERT_EQ(catalog.failure(), "");
    EXPECT_EQ(translatedText("Map"), wxString("Karte"));
    EXPECT_EQ(translatedUtf8("Size"), "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_EQ(translatedUtf8("Not in the catalogue"), "Not in the catalogue");
    const wxArrayString texts = translatedTexts({"Map", "Size", "Scale"});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], wxString("Karte"));
    EXPECT_EQ(texts[1].utf8_string(), "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_EQ(texts[2], wxString("Scale"));
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        EXPECT_TRUE(translatedText(empty).empty());
        EXPECT_EQ(translatedUtf8(empty), "");
    }

    platform::RecordingAnswerer script;
    platform::ScopedAnswerer scope(script);
    translatedMessageBox("Size");
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, "Gr\xC3\xB6\xC3\x9F" "e");
}
