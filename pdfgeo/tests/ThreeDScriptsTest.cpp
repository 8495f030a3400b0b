// The scripts and marker models installed into documents with 3-D
// annotations: hand-made PDFs changed through the host, saved, checked by
// qpdf and read back; the script files are the ones the build stamped.
#include "pdfgeo/ThreeDScripts.h"

#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/ScriptCheckCode.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "platform/Registry.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/ProductInfo.h"
#include "toolkit/RegistrySettings.h"
#include "toolkit/Uuid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace host;
namespace ak = vantorel::acrokit;
namespace vt = vantorel::testing;
using vantorel::toolkit::ProductInfo;
using vantorel::toolkit::String;

namespace {

// SetUp registers the install folder under this name and makes it the current product name.
constexpr const char* kProduct = "Vantorel 3-D Scripts Test";
constexpr const char* kOwnScript = "var ownScript = 1;";
// The model texts need not be real U3D data, since the tests only compare bytes. They differ from
// each other so that a mixed-up model is noticed.
constexpr const char* kOwnModel = "own model bytes";
constexpr const char* kCylinder = "cylinder model bytes";
constexpr const char* kLocationFlag = "location flag model bytes";

// A page with one 3-D annotation (its further entries given) whose 3-D
// stream has the given entries; objects 6 to 8 are its own OnInstantiate
// script, its own "Resources" name tree and the one model in it.
std::vector<std::string> threeDObjects(const std::string& annotEntries, const std::string& streamEntries) {
    // An object's number is its position here plus one, so objects[3] is object 4, the annotation.
    // Tests that replace or append objects depend on this order. With empty stream entries,
    // objects 6 to 8 are still written but nothing refers to them.
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /3D /Rect [100 100 400 400] /3DD 5 0 R " + annotEntries + " >>",
            pdfgeo_test::streamObject("/Type /3D /Subtype /U3D " + streamEntries, "U3D scene"),
            pdfgeo_test::streamObject("", kOwnScript),
            "<< /Names [(Own.u3d) 8 0 R] >>",
            pdfgeo_test::streamObject("/Type /3D /Subtype /U3D", kOwnModel)};
}

std::vector<std::string> ownThreeDObjects(const std::string& annotEntries = "") {
    // Links the 3-D stream to its own script (object 6) and its own name tree (object 7).
    return threeDObjects(annotEntries, "/OnInstantiate 6 0 R /Resources 7 0 R");
}

std::string sourceFile(const std::string& relative) {
    return vt::readFile(std::string(VANTOREL_TEST_SOURCE_ROOT) + "/" + relative);
}

// The label line for an ASCII label.
std::string asciiLabelLine(const std::string& variable, const std::string& label) {
    // Builds the expected line without calling appendLabelVariable. The label "AB" gives the codes
    // "65,66". The plain cast to int is right for ASCII only, because char may be signed.
    std::string codes;
    for (const char c : label)
        codes += (codes.empty() ? "" : ",") + std::to_string(int(c));
    return "var " + variable + " = String.fromCharCode(" + codes + ");\n";
}

std::string stringValue(CosObj obj) { return cosStringValue(obj); }

// A product whose registered install folder is a temporary copy of the
// build's install folder, with a "Models" folder of two of the three
// marker models.
class ThreeDScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder and the variable naming it come before the key is created, so that the
        // product is registered in the temporary registry.
        std::filesystem::create_directories(folder_.pathOf("registry"));
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        // Copies, because some tests alter these files or add others beside them. They are the
        // stamped files, with the check code in front of the script.
        for (const char* script : {"AnnotEvent.js", "DocumentLevelScripts.js"})
            folder_.write("install/" + std::string(script),
                          vt::readFile(std::string(VANTOREL_TEST_PRODUCT_DIR) + "/" + script));
        folder_.write("install/Models/MeasureCylinder.u3d", kCylinder);
        folder_.write("install/Models/KVX_LocationFlag.u3d", kLocationFlag);
        platform::RegistryKey key;
        ASSERT_EQ(key.create(platform::Hive::LocalMachine,
                             "SOFTWARE\\Vantorel Technologies\\InstalledProducts\\" + std::string(kProduct)),
                  platform::RegistryStatus::Ok);
        ASSERT_EQ(key.writeValue("InstallPath", platform::RegistryValue::text(vantorel::toolkit::registryTextBytes(
                                                    folder_.pathOf("install").c_str()))),
                  platform::RegistryStatus::Ok);
        // The product name outlives the test object, so the earlier one is kept here and put back
        // in TearDown.
        previousProduct_ = ProductInfo::productName();
        ProductInfo::setProductName(kProduct);
    }
    void TearDown() override {
        // Closes the documents that openFile collected, reopened copies included, while the
        // temporary folder still exists.
        for (PDDoc doc : open_)
            pdDocClose(doc);
        ProductInfo::setProductName(previousProduct_);
    }

    PDDoc open(const std::vector<std::string>& objects) {
        // The count of documents opened so far makes the file name unique within a test. It
        // includes reopened copies: after one open and one saveAndReopen, the next file is
        // doc2.pdf.
        return openFile(pdfgeo_test::writePdf(folder_, "doc" + std::to_string(open_.size()) + ".pdf", objects));
    }
    PDDoc openFile(const std::string& file) {
        Path path = pathFromText(defaultFileSys(), file);
        PDDoc doc = pdDocOpen(path);
        // The caller owns the path and releases it once the host call has used it.
        defaultFileSys().releasePath(path);
        // From here on TearDown closes the document, so tests must not close it themselves.
        open_.push_back(doc);
        return doc;
    }
    // Saves, closes and opens the saved file again.
    PDDoc saveAndReopen(PDDoc doc, const std::string& file) {
        // The document passed in stays open until TearDown. The result is a second document read
        // from the saved file, so objects taken from the first one do not belong to it.
        Path path = pathFromText(defaultFileSys(), file);
        pdDocSave(doc, path);
        defaultFileSys().releasePath(path);
        return openFile(file);
    }
    static CosObj annotOf(PDDoc doc) {
        // Looks at the first annotation of the first page only. The page is released before the
        // annotation object is returned, so callers rely on that object living as long as the open
        // document.
        PDPage page = pdDocAcquirePage(doc, 0);
        const CosObj annot = pdAnnotCosObj(pdPageAnnot(page, 0));
        pdPageRelease(page);
        return annot;
    }
    // Looked up afresh on each call, so it shows the annotation's present state after a change.
    static CosObj streamDictOf(PDDoc doc) { return cosStreamDict(cosDictGet(annotOf(doc), "3DD")); }
    // The catalog's JavaScript name tree entries (null when there are none).
    static CosObj docScripts(PDDoc doc) {
        return vantorel::pdflkit::findCosPath("/Names/JavaScript/Names", cosDocRoot(pdDocCosDoc(doc)));
    }
    // The resource names in order, each with its model's bytes.
    static std::vector<std::string> resourceEntries(PDDoc doc) {
        const CosObj names = cosDictGet(cosDictGet(streamDictOf(doc), "Resources"), "Names");
        std::vector<std::string> entries;
        // A name tree's array alternates keys and values, hence the step of two. Comparing i + 1
        // with the length, rather than i with the length minus one, keeps an empty array from
        // wrapping the unsigned number round. An odd last element is ignored. One entry reads
        // "Own.u3d=own model bytes".
        for (std::size_t i = 0; i + 1 < cosArrayLength(names); i += 2)
            entries.push_back(stringValue(cosArrayGet(names, i)) + "=" +
                              cosStreamDecodedData(cosArrayGet(names, i + 1)));
        return entries;
    }
    static void expectQpdfClean(const std::string& file) {
        const auto check = vt::runCommand("qpdf --check " + vt::shellQuoted(file) + " 2>&1");
        EXPECT_TRUE(check.ok()) << check.output;
        // A warning also fails the test, whatever ok() makes of qpdf's exit status, because qpdf
        // reports damage it can work around as warnings.
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    }

    // Members are destroyed in reverse order, so env_ goes before the folder its variables point
    // into.
    vt::TempFolder folder_;
    vt::ScopedEnv env_;
    String previousProduct_;
    std::vector<PDDoc> open_;
};

TEST_F(ThreeDScriptsTest, InstallAndRemoveThroughSavesKeepTheAnnotationsOwnScriptAndResources) {
    PDDoc doc = open(ownThreeDObjects());
    // The result is the script the annotation had before, which lets the test check that the right
    // one was replaced.
    const CosObj previous = ak::install3dAnnotScripts(doc, annotOf(doc));
    ASSERT_EQ(cosType(previous), CosType::Stream);
    EXPECT_EQ(cosStreamDecodedData(previous), kOwnScript);
    ak::add3dMarkerModels(doc);
    ak::addDoc3dScript(doc);
    const std::string saved = folder_.pathOf("installed.pdf");
    // The checks below read the saved copy, so they pass only if the changes reached the file.
    PDDoc reread = saveAndReopen(doc, saved);
    expectQpdfClean(saved);

    // The annotation had no info record: it got one naming a new map frame,
    // and the script begins by recording that identifier (dashed form).
    const CosObj mapframe = cosDictGet(cosDictGet(annotOf(reread), "PXRW:Info"), "MF");
    // The record holds the identifier as 32 characters, while the script's first line uses
    // text(0). Going through a Uuid lets one be derived from the other.
    const vantorel::toolkit::Uuid id(String(stringValue(mapframe)), true);
    ASSERT_NE(id, vantorel::toolkit::Uuid::null());
    EXPECT_EQ(stringValue(mapframe).size(), 32u);
    const CosObj script = cosDictGet(streamDictOf(reread), "OnInstantiate");
    EXPECT_EQ(atomToString(cosNameValue(cosDictGet(cosStreamDict(script), "Filter"))), "FlateDecode");
    // The order matters: the identifier, the five labels, the product's script, then the
    // annotation's own script last. The product's part is compared with the unstamped source, so a
    // check code left in front of it would fail here.
    const std::string expected =
        "this.kvx3D_id = \"" + id.text(0).toStdString() + "\";\n" +
        asciiLabelLine("kvx3D_Close_Measure", "Complete Measurement") +
        asciiLabelLine("kvx3D_Remove_Last", "Remove Last Line") +
        asciiLabelLine("kvx3D_Remove_All", "Remove All Lines") +
        asciiLabelLine("kvx3D_Locate_Point", "Locate Point") +
        asciiLabelLine("kvx3D_Clear_Point", "Clear Located Point") + sourceFile("data/AnnotEvent.js") + "\n\n" +
        kOwnScript;
    // qpdf decompresses the stream, so the content is checked independently of the host's decoder.
    // The object number is taken from the reopened document, because it has to be the one used in
    // the saved file.
    const auto shown = vt::runCommand("qpdf --show-object=" + std::to_string(cosObjectNumber(script)) +
                                      " --filtered-stream-data " + vt::shellQuoted(saved));
    ASSERT_TRUE(shown.ok()) << shown.output;
    EXPECT_EQ(shown.output, expected);

    // The own model stays first; the model file that is missing is left out.
    EXPECT_EQ(resourceEntries(reread),
              (std::vector<std::string>{std::string("Own.u3d=") + kOwnModel,
                                        std::string("MeasureCylinder.u3d=") + kCylinder,
                                        std::string("KVX_LocationFlag.u3d=") + kLocationFlag}));
    const CosObj entries = docScripts(reread);
    // One entry takes two elements, the key and its action dictionary.
    ASSERT_EQ(cosArrayLength(entries), 2u);
    EXPECT_EQ(stringValue(cosArrayGet(entries, 0)), ak::kDocScriptName);
    EXPECT_EQ(stringValue(cosDictGet(cosArrayGet(entries, 1), "JS")), sourceFile("data/DocumentLevelScripts.js"));
    EXPECT_EQ(atomToString(cosNameValue(cosDictGet(cosArrayGet(entries, 1), "S"))), "JavaScript");

    // Removed from the saved copy: exactly what was added goes.
    ak::removeDoc3dScript(reread);
    // Works on the reopened copy, so the added models have to be told from the annotation's own by
    // what the file itself holds.
    ak::remove3dMarkerModels(reread);
    const std::string removed = folder_.pathOf("removed.pdf");
    PDDoc cleaned = saveAndReopen(reread, removed);
    expectQpdfClean(removed);
    EXPECT_EQ(resourceEntries(cleaned), std::vector<std::string>{std::string("Own.u3d=") + kOwnModel});
    const CosObj resources = cosDictGet(streamDictOf(cleaned), "Resources");
    // Only "Names" remains. The dictionary itself stays, because the annotation had it before the
    // models were added.
    EXPECT_EQ(cosDictCount(resources), 1u) << "the bookkeeping record goes too";
    EXPECT_EQ(cosArrayLength(docScripts(cleaned)), 0u);
}

TEST_F(ThreeDScriptsTest, ResourcesMadeForTheModelsLeaveWithThemAfterASave) {
    // The stream has neither a script nor resources, so adding the models has to create the
    // dictionary.
    PDDoc doc = open(threeDObjects("", ""));
    ak::add3dMarkerModels(doc);
    ak::add3dMarkerModels(doc);  // recorded: not added twice
    PDDoc reread = saveAndReopen(doc, folder_.pathOf("models.pdf"));
    EXPECT_EQ(resourceEntries(reread),
              (std::vector<std::string>{std::string("MeasureCylinder.u3d=") + kCylinder,
                                        std::string("KVX_LocationFlag.u3d=") + kLocationFlag}));
    ak::add3dMarkerModels(reread);  // the saved record still counts
    EXPECT_EQ(resourceEntries(reread).size(), 2u);
    ak::remove3dMarkerModels(reread);
    const std::string removed = folder_.pathOf("removed.pdf");
    PDDoc cleaned = saveAndReopen(reread, removed);
    // Here the whole dictionary goes, unlike one that was there before the models came.
    EXPECT_FALSE(cosDictKnown(streamDictOf(cleaned), "Resources"));
    expectQpdfClean(removed);
}

TEST_F(ThreeDScriptsTest, DocumentScriptEntriesComeAndGoOneAtATime) {
    PDDoc doc = open(ownThreeDObjects());
    ak::addDoc3dScript(doc);
    // Unlike the marker models, the script is not limited to one entry: two calls give two pairs,
    // hence four elements below.
    ak::addDoc3dScript(doc);
    const CosObj entries = docScripts(doc);
    ASSERT_EQ(cosArrayLength(entries), 4u);
    EXPECT_EQ(stringValue(cosArrayGet(entries, 0)), ak::kDocScriptName);
    EXPECT_EQ(stringValue(cosArrayGet(entries, 2)), ak::kDocScriptName);
    // Each call takes out one pair, so the length goes from 4 to 2 to 0. The array fetched above
    // is reused on purpose: the entries are removed from it in place.
    ak::removeDoc3dScript(doc);
    EXPECT_EQ(cosArrayLength(entries), 2u);
    ak::removeDoc3dScript(doc);
    ak::removeDoc3dScript(doc);  // nothing left to remove
    EXPECT_EQ(cosArrayLength(entries), 0u);

    // Only documents with a 3-D annotation (subtype compared upper-cased) get one.
    const struct {
        const char* subtype;
        bool threeD;
    } cases[] = {{"/3D", true}, {"/3d", true}, {"/Square", false}};
    for (const auto& c : cases) {
        std::vector<std::string> objects = ownThreeDObjects();
        // Replaces object 4 with an annotation that has no 3-D stream, so the subtype alone
        // decides the outcome.
        objects[3] = "<< /Type /Annot /Subtype " + std::string(c.subtype) + " /Rect [0 0 1 1] >>";
        PDDoc other = open(objects);
        EXPECT_EQ(ak::hasThreeDAnnotation(other), c.threeD) << c.subtype;
        ak::addDoc3dScript(other);
        const CosObj added = docScripts(other);
        // With no script added, the tree may be absent or empty. The null check comes first so
        // that the length is asked of an existing array only.
        EXPECT_EQ(cosIsNull(added) ? 0u : cosArrayLength(added), c.threeD ? 2u : 0u) << c.subtype;
    }
}

// Readers binary-search a name tree's keys: the entry goes between the
// keys before and after it, and the saved file reads back in that order.
TEST_F(ThreeDScriptsTest, TheDocumentScriptEntryKeepsTheNameTreeInKeyOrder) {
    std::vector<std::string> objects = ownThreeDObjects();
    // Objects 9 and 10 are the two actions appended next, after the eight that ownThreeDObjects
    // returns.
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript << /Names [(AAA) 9 0 R (ZZZ) 10 0 R] >> >> >>";
    objects.push_back("<< /S /JavaScript /JS (var a;) >>");
    objects.push_back("<< /S /JavaScript /JS (var z;) >>");
    PDDoc doc = open(objects);
    ak::addDoc3dScript(doc);
    const std::string saved = folder_.pathOf("ordered.pdf");
    PDDoc reread = saveAndReopen(doc, saved);
    expectQpdfClean(saved);

    const CosObj entries = docScripts(reread);
    // Three pairs: keys at 0, 2 and 4, values at 1, 3 and 5. The fixed indexes below depend on
    // this length.
    ASSERT_EQ(cosArrayLength(entries), 6u);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < 6; i += 2)
        keys.push_back(stringValue(cosArrayGet(entries, i)));
    EXPECT_EQ(keys, (std::vector<std::string>{"AAA", ak::kDocScriptName, "ZZZ"}));
    // The old values must have stayed with their keys: the action of "AAA" is still at 1, and that
    // of "ZZZ" has moved from 3 to 5.
    EXPECT_EQ(cosStringValue(cosDictGet(cosArrayGet(entries, 1), "JS")), "var a;");
    EXPECT_EQ(cosStringValue(cosDictGet(cosArrayGet(entries, 5), "JS")), "var z;");
    const CosObj script = cosDictGet(cosArrayGet(entries, 3), "JS");
    EXPECT_NE(cosType(script), CosType::Null);
}

TEST_F(ThreeDScriptsTest, AnExistingMapframeIdentifierIsKept) {
    const vantorel::toolkit::Uuid id;
    // Stores the text(0) form, which differs from the 32 characters a new record gets, so
    // rewriting the value in the other form would be noticed too.
    PDDoc doc = open(ownThreeDObjects("/PXRW:Info << /MF (" + id.text(0).toStdString() + ") >>"));
    ak::install3dAnnotScripts(doc, annotOf(doc));
    EXPECT_EQ(stringValue(cosDictGet(cosDictGet(annotOf(doc), "PXRW:Info"), "MF")), id.text(0).toStdString());
    const std::string script = cosStreamDecodedData(cosDictGet(streamDictOf(doc), "OnInstantiate"));
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(script.rfind("this.kvx3D_id = \"" + id.text(0).toStdString() + "\";\n", 0), 0u) << script;
}

TEST_F(ThreeDScriptsTest, ScriptFilesLoadOnlyWithTheirCheckCode) {
    // The build's stamped files load as their sources.
    EXPECT_EQ(ak::loadScriptFile("AnnotEvent.js"), String(sourceFile("data/AnnotEvent.js")));
    EXPECT_EQ(ak::loadScriptFile("DocumentLevelScripts.js"), String(sourceFile("data/DocumentLevelScripts.js")));

    // The code is computed over the file name followed directly by the script, here "Good.jsvar
    // a;", and is then written in front of the script alone.
    const std::string good = ak::scriptCheckCode(std::string("Good.js") + "var a;") + "var a;";
    // A refused file and an empty script both load as the empty string. Renamed.js carries the
    // code made for Good.js, so the name no longer matches. Altered.js has a code for "var a;" in
    // front of "var b;". CodeOnly.js has a matching code but no script after it.
    const struct {
        const char* name;
        std::string bytes;
        const char* script;
    } cases[] = {
        {"Good.js", good, "var a;"},
        {"Renamed.js", good, ""},  // the name is part of the code
        {"Altered.js", ak::scriptCheckCode("Altered.jsvar a;") + "var b;", ""},
        {"Short.js", "ABCDE", ""},
        {"CodeOnly.js", ak::scriptCheckCode("CodeOnly.js"), ""},
        {"Missing.js", "", ""},
    };
    for (const auto& c : cases) {
        // Missing.js is not written, so that the load meets an absent file.
        if (std::string(c.name) != "Missing.js")
            folder_.write("install/" + std::string(c.name), c.bytes);
        EXPECT_EQ(ak::loadScriptFile(c.name), String(c.script)) << c.name;
    }
}

TEST_F(ThreeDScriptsTest, TamperedScriptFilesInstallNothing) {
    for (const char* script : {"AnnotEvent.js", "DocumentLevelScripts.js"}) {
        std::string bytes = vt::readFile(folder_.pathOf("install/" + std::string(script)));
        // The last byte has to change for certain: a space becomes a tab and anything else becomes
        // a space. The length stays the same, so only the content gives the change away.
        bytes.back() = bytes.back() == ' ' ? '\t' : ' ';
        folder_.write("install/" + std::string(script), bytes);
    }
    PDDoc doc = open(ownThreeDObjects());
    // Taken before the install attempt, so the comparison below shows that the very same stream
    // object is still in place, not a copy with equal content.
    const CosObj own = cosDictGet(streamDictOf(doc), "OnInstantiate");
    EXPECT_TRUE(cosIsNull(ak::install3dAnnotScripts(doc, annotOf(doc))));
    EXPECT_EQ(cosDictGet(streamDictOf(doc), "OnInstantiate"), own);
    EXPECT_EQ(cosStreamDecodedData(own), kOwnScript);
    ak::addDoc3dScript(doc);
    // The catalog began without "Names", and the refused script must not leave even an empty one
    // behind.
    EXPECT_FALSE(cosDictKnown(cosDocRoot(pdDocCosDoc(doc)), "Names"));
}

TEST(AppendLabelVariableTest, DecodesUtf8IntoUtf16CodeUnits) {
    // Malformed input gives 65533, the replacement character. Stray or invalid bytes give one
    // each, while a cut sequence gives one for all its bytes and leaves the next character intact:
    // E2 82 before "d" gives 65533,100. Characters above 65535 become a surrogate pair: F0 9F 8C
    // 8D is 0x1F30D, hence 55356,57101. Some literals are split, as in "\xBF" "b", because a hex
    // escape would otherwise swallow the letter.
    const struct {
        const char* what;
        std::string label;
        const char* units;
    } cases[] = {
        {"ASCII", "Supprimer", "83,117,112,112,114,105,109,101,114"},
        {"empty", "", ""},
        {"two bytes", "\xC3\xA9t\xC3\xA9", "233,116,233"},
        {"three bytes", "\xE2\x82\xAC", "8364"},
        {"four bytes", "\xF0\x9F\x8C\x8D!", "55356,57101,33"},
        {"stray continuation bytes", "a\x80\xBF" "b", "97,65533,65533,98"},
        {"invalid lead byte", "\xC0\xAF" "c", "65533,65533,99"},
        {"cut two-byte sequence at the end", "x\xC3", "120,65533"},
        {"cut four-byte sequence at the end", "x\xF0\x9F\x8C", "120,65533"},
        {"cut sequence before ASCII", "\xE2\x82" "d", "65533,100"},
    };
    for (const auto& c : cases) {
        String label;
        // The length is given explicitly, so the label is exactly these bytes, malformed ones
        // included.
        label.assignBytes(c.label.data(), unsigned(c.label.size()));
        // The text already there shows that the function appends to the script and does not
        // replace it.
        String script("// start\n");
        ak::appendLabelVariable(script, label, "kvx3D_Remove_All");
        EXPECT_EQ(script.toStdString(),
                  "// start\nvar kvx3D_Remove_All = String.fromCharCode(" + std::string(c.units) + ");\n")
            << c.what;
    }
}

} // namespace
