// The layer tree a geo document reads from a PDF's optional-content order
// list, written by hand so that each shape of the list, malformed and
// hostile ones included, is under the test's control.
#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "geokit/Layer.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflLayer.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "testsupport/TempFolder.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::acrokit::findLayer;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::acrokit::PdflGeoDocOpts;
using vantorel::acrokit::PdflLayer;
using vantorel::geokit::Layer;

// A layer and its subtree as text: the name, '#' for a label (no group),
// '+' or '-' for on or off, the children in parentheses.
std::string render(const Layer& layer) {
    // The two marks are independent: a label read from the order list comes out as "#-", while a
    // layer added through addLayer comes out as "#+".
    std::string text = layer.name().toStdString() + (layer.flag() ? "" : "#") + (layer.visible() ? "+" : "-");
    if (layer.childCount() == 0)
        return text;
    text += "(";
    for (uint32_t i = 0; i < layer.childCount(); ++i)
        text += (i ? " " : "") + render(*layer.child(i));
    return text + ")";
}

// Leaves the root itself out, so a document without layers gives an empty string.
std::string renderChildren(const Layer& root) {
    std::string text;
    for (uint32_t i = 0; i < root.childCount(); ++i)
        text += (i ? " " : "") + render(*root.child(i));
    return text;
}

class PdflLayerTest : public ::testing::Test {
protected:
    // Groups A (4), B (5, off by /OFF), C (6) and D (7) are listed; U (8) is
    // a group dictionary the document does not list. Object 9 and up are
    // the case's extra objects.
    std::unique_ptr<PdflGeoDoc> open(const std::string& order, const std::vector<std::string>& extra = {}) {
        // An object's number is its place in this list counted from 1, and the references rely on
        // it: the pages node is 2, group A is 4. An entry put in between would shift the numbers
        // that the cases below use.
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R 6 0 R 7 0 R] "
            "/D << /Order " + order + " /OFF [5 0 R] >> >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
            "<< /Type /OCG /Name (A) >>",
            "<< /Type /OCG /Name (B) >>",
            "<< /Type /OCG /Name (C) >>",
            "<< /Type /OCG /Name (D) >>",
            "<< /Type /OCG /Name (U) >>",
        };
        // Extras go last, so that a case can refer to its first one as 9 0 R and to its second as
        // 10 0 R.
        objects.insert(objects.end(), extra.begin(), extra.end());
        PdflGeoDocOpts opts;
        opts.path = pdfgeo_test::writePdf(folder_, "layers" + std::to_string(++count_) + ".pdf", objects).c_str();
        auto doc = std::make_unique<PdflGeoDoc>(opts);
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value. The
        // streamed text is evaluated only when the check fails, so a null pointer is not printed.
        EXPECT_EQ(doc->errorText(), nullptr) << doc->errorText();
        return doc;
    }

    vantorel::testing::TempFolder folder_{"pdfl-layer"};
    int count_ = 0;
};

TEST_F(PdflLayerTest, TreeFollowsTheOrderList) {
    struct Case {
        const char* what;
        std::string order;
        std::string tree;
    };
    // An array that starts with a string becomes a label holding the rest; another array becomes
    // the children of the group before it. So in "[4 0 R [(Sub) 5 0 R 6 0 R] 7 0 R]" the inner
    // array is a sibling of A, not its child, and D follows at the same level: "A+ Sub#-(B- C+)
    // D+".
    const Case cases[] = {
        {"flat groups, states from /OFF", "[4 0 R 5 0 R 6 0 R]", "A+ B- C+"},
        {"a leading label holds the whole tree", "[(Top) 4 0 R [5 0 R 6 0 R]]", "Top#-(A+(B- C+))"},
        {"child arrays nest", "[4 0 R [5 0 R [6 0 R]] 7 0 R]", "A+(B-(C+)) D+"},
        {"a labelled sub-list", "[4 0 R [(Sub) 5 0 R 6 0 R] 7 0 R]", "A+ Sub#-(B- C+) D+"},
        {"a labelled sub-list right after a group is not its children", "[4 0 R [(Sub) 5 0 R]]",
         "A+ Sub#-(B-)"},
        {"an unknown group keeps the sibling that follows it", "[8 0 R 5 0 R 6 0 R]", "B- C+"},
        {"an unknown group takes its child array with it", "[8 0 R [5 0 R] 6 0 R]", "C+"},
        {"other elements are skipped", "[/Name 4 0 R 12 (stray) 6 0 R]", "A+ C+"},
        {"no order list", "null", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc = open(c.order);
        EXPECT_EQ(renderChildren(doc->rootLayer()), c.tree);
    }
}

TEST_F(PdflLayerTest, GroupLayersKeepTheirDictionaryAndAreFound) {
    // The string (x) is not the first element of its array, so it makes no label and is skipped.
    const auto doc = open("[4 0 R [5 0 R] (x) [(Sub) 6 0 R]]");
    ASSERT_EQ(renderChildren(doc->rootLayer()), "A+(B-) Sub#-(C+)");
    auto* a = dynamic_cast<PdflLayer*>(doc->rootLayer().child(0));
    auto* label = dynamic_cast<PdflLayer*>(doc->rootLayer().child(1));
    ASSERT_TRUE(a && label);
    EXPECT_TRUE(a->hasChildGroups());
    // The label does have a child, C, which is fetched next, so the answer does not follow from
    // childCount() alone.
    EXPECT_FALSE(label->hasChildGroups());
    auto* c = dynamic_cast<PdflLayer*>(label->child(0));
    ASSERT_TRUE(c);
    EXPECT_EQ(findLayer(doc->rootLayer(), a->groupDict()), a);
    // C sits one level down, so the search has to descend into the tree and not just scan the
    // root's children.
    EXPECT_EQ(findLayer(doc->rootLayer(), c->groupDict()), c);
    // A label has no group; the null object finds nothing.
    EXPECT_EQ(findLayer(doc->rootLayer(), label->groupDict()), nullptr);
}

TEST_F(PdflLayerTest, HostileOrderListsLoadAndLog) {
    // Nesting deeper than the walk follows: 100 child arrays.
    std::string deep;
    // Each pass opens an array right after a group, which makes it that group's child array. The
    // 100 closing brackets added below must match the number of passes.
    for (int i = 0; i < 100; ++i)
        deep += "4 0 R [";
    deep += "5 0 R" + std::string(100, ']');
    struct Case {
        const char* what;
        std::string order;
        std::vector<std::string> extra;
        std::string tree;
        const char* logged;
    };
    // Traced for the two arrays: 9 follows A, so B becomes A's child; 10 follows B, so C becomes
    // B's child; then 9 turns up again while it is still being walked and is dropped with a
    // warning, which leaves "A+(B-(C+))". What was read before the loop closed is kept.
    const Case cases[] = {
        {"a child array that contains itself", "[4 0 R 9 0 R]", {"[5 0 R 9 0 R]"}, "A+(B-)", "refers back to itself"},
        {"a labelled sub-list that contains itself", "[4 0 R 9 0 R]", {"[(Sub) 5 0 R 9 0 R]"},
         "A+ Sub#-(B-)", "refers back to itself"},
        {"two arrays that contain each other", "[4 0 R 9 0 R]", {"[5 0 R 10 0 R]", "[6 0 R 9 0 R]"},
         "A+(B-(C+))", "refers back to itself"},
        {"the order list inside itself", "9 0 R", {"[(L) 4 0 R 9 0 R]"}, "L#-(A+)", "refers back to itself"},
        {"nesting beyond the bound", "[" + deep + "]", {}, "", "nested too deeply"},
    };
    // Warnings reach the capture whatever level the run set.
    vantorel::toolkit::Logger* root = vantorel::toolkit::Logger::root();
    const int32_t savedLevel = root->level();
    root->setLevel(vantorel::toolkit::kLogEverything);
    // Keep the checks in this loop non-fatal: an ASSERT would return from the test before the
    // logger's level is put back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vantorel::toolkit::LogCapture log;
        // The capture has to start before the document is opened, since the warnings come from
        // loading it.
        log.start();
        const auto doc = open(c.order, c.extra);
        const std::string logged = log.stop();
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        // An empty tree here means that the result is not compared, unlike in the first test,
        // where it stands for a document without layers.
        if (!c.tree.empty()) {
            EXPECT_EQ(renderChildren(doc->rootLayer()), c.tree);
        }
    }
    root->setLevel(savedLevel);
}

TEST_F(PdflLayerTest, AddedLayersHaveNoGroupAndMarkTheLayersModified) {
    const auto doc = open("[4 0 R]");
    EXPECT_FALSE(doc->layersModified());
    // Without layer info nothing is created, and the modified mark must stay unset.
    EXPECT_EQ(doc->addLayer(nullptr, nullptr), nullptr);
    EXPECT_FALSE(doc->layersModified());
    const vantorel::geokit::LayerInfo info{"New", true, false};
    // A null parent puts the layer directly under the root, after the layers that were read, so
    // the first "New" stands beside A and the second inside it.
    Layer* added = doc->addLayer(&info, nullptr);
    ASSERT_NE(added, nullptr);
    Layer* child = doc->addLayer(&info, added);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(doc->layersModified());
    EXPECT_EQ(renderChildren(doc->rootLayer()), "A+ New#+(New#+)");
    EXPECT_EQ(dynamic_cast<PdflLayer*>(added)->groupDict(), host::CosObj{});
}

} // namespace
