#pragma once
// The options from which a provider opens or creates a geo document: the
// type name that chooses the provider, the file path, fields the document
// classes fill and read, and the options of each page.

#include "geokit/GeoPageOpts.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/TypedVec.h"

namespace vantorel::geokit {

using toolkit::String;

class GeoDocOpts {
public:
    // Empty type: the provider is chosen by the path's extension.
    GeoDocOpts(const String& type = String(), const String& path = String());
    // Copies every field, with copies of its own of the page options.
    GeoDocOpts(const GeoDocOpts& other);
    GeoDocOpts& operator=(const GeoDocOpts&) = delete;
    virtual ~GeoDocOpts();

    // The document type name that selects the provider.
    String type;
    // The document's file path.
    String path;

    // Carried for the document classes; this model never reads them.
    String text1, text2, text3, text4, text5;
    int value1 = 0;
    bool flag1 = false, flag2 = false, flag3 = false;
    String text6, text7, text8;
    bool flag4 = false, flag5 = false;
    int value2 = 0;
    double number = 0.0;
    int value3 = 0, value4 = 0;
    String text9;
    int value5 = 0, value6 = 0;
    toolkit::StringVec list;

    // The options of each page; owned.
    toolkit::TypedVec<GeoPageOpts> pageOpts{-1, 64, true};
};

} // namespace vantorel::geokit
