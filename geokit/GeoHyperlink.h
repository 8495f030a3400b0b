#pragma once
// A hyperlink of a document. Its fields are filled and read by the document
// class that writes links; the model only carries them and owns the two
// actions.

#include "geokit/Action.h"
#include "toolkit/String.h"

namespace vantorel::geokit {

using toolkit::String;

// The fields of a hyperlink, as a document class assembles them. The record
// owns nothing.
struct GeoHyperlinkRecord {
    double rect1[4] = {0, 0, 0, 0};
    double rect2[4] = {0, 0, 0, 0};
    String text1;
    String text2;
    Action* action1 = nullptr;
    int value = 0;
    Action* action2 = nullptr;
};

class GeoHyperlink {
public:
    // Copies the record field by field and takes ownership of its actions.
    explicit GeoHyperlink(const GeoHyperlinkRecord& record);
    GeoHyperlink(const GeoHyperlink&) = delete;
    GeoHyperlink& operator=(const GeoHyperlink&) = delete;
    // Deletes both actions.
    virtual ~GeoHyperlink();

    const double* rect1() const { return rect1_; }
    const double* rect2() const { return rect2_; }
    const String& text1() const { return text1_; }
    const String& text2() const { return text2_; }
    Action* action1() const { return action1_; }
    int value() const { return value_; }
    Action* action2() const { return action2_; }

private:
    double rect1_[4];
    double rect2_[4];
    String text1_;
    String text2_;
    Action* action1_;
    int value_;
    Action* action2_;
};

} // namespace vantorel::geokit
