#include "geokit/GeoDocType.h"

#include <gtest/gtest.h>

#include <memory>

using vantorel::geokit::GeoDocType;
using vantorel::geokit::VersionNumber;

namespace {

GeoDocType filled() {
    GeoDocType type;
    type.text1 = "one";
    type.text2 = "two";
    type.version = VersionNumber::parse("3.4.5");
    type.creatorName = "creator";
    type.vendorName = "vendor";
    type.text5 = "five";
    type.text6 = "six";
    return type;
}

void expectSame(const GeoDocType& a, const GeoDocType& b) {
    EXPECT_EQ(a.text1, b.text1);
    EXPECT_EQ(a.text2, b.text2);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.creatorName, b.creatorName);
    EXPECT_EQ(a.vendorName, b.vendorName);
    EXPECT_EQ(a.text5, b.text5);
    EXPECT_EQ(a.text6, b.text6);
}

// A document class's own description, deleted through the base.
struct DerivedType : GeoDocType {
    explicit DerivedType(bool& deleted) : deleted_(deleted) {}
    ~DerivedType() override { deleted_ = true; }
    bool& deleted_;
};

} // namespace

TEST(GeoDocTypeTest, AssignCopiesEveryField) {
    const GeoDocType source = filled();
    GeoDocType target;
    target.text1 = "old";
    target.version = VersionNumber::parse("9.9.9.9");
    target.assign(source);
    expectSame(target, source);
    GeoDocType copy(source);
    expectSame(copy, source);
    // The copy stands alone.
    copy.vendorName = "other";
    EXPECT_EQ(source.vendorName, "vendor");
}

TEST(GeoDocTypeTest, StartsEmptyAndDeletesThroughTheBase) {
    const GeoDocType empty;
    EXPECT_TRUE(empty.text1.isEmpty());
    EXPECT_TRUE(empty.creatorName.isEmpty());
    EXPECT_EQ(empty.version, VersionNumber::parse(""));
    bool deleted = false;
    std::unique_ptr<GeoDocType> type(new DerivedType(deleted));
    type.reset();
    EXPECT_TRUE(deleted);
}
