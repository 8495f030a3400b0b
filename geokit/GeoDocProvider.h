#pragma once
// Factories of geo documents, one per document type, and the process-wide
// registry through which documents are opened. A document class registers
// its provider once; openers hand their options to createDocument, which
// offers the type to every provider in turn.

#include "toolkit/String.h"
#include "toolkit/TypedMap.h"

namespace vantorel::geokit {

using toolkit::String;

class GeoDoc;
class GeoDocOpts;
class GeoDocProvider;

// Type names are matched without regard to ASCII case, with a hash that
// folds case too, so that a name and its upper-case form meet one entry.
using GeoDocProviderRegistry = toolkit::TypedMap<String, GeoDocProvider, toolkit::NoCaseStringKey>;

class GeoDocProvider {
public:
    GeoDocProvider() = default;
    GeoDocProvider(const GeoDocProvider&) = delete;
    GeoDocProvider& operator=(const GeoDocProvider&) = delete;
    virtual ~GeoDocProvider();

    // The type name this provider makes documents of.
    virtual String extension() const = 0;
    // Opens the document the options describe; null when it cannot. The
    // caller owns the result.
    virtual GeoDoc* openDoc(const GeoDocOpts& opts) = 0;
    // Makes a new document from the options; null when it cannot.
    virtual GeoDoc* createDoc(const GeoDocOpts& opts) = 0;
    // Lets the provider drop what it keeps for a document it made.
    virtual void release(GeoDoc* doc) = 0;
    // Whether the provider serves the type name (already lower-cased).
    virtual bool handles(const String& typeName) const = 0;

    // The process-wide registry, made on first use and destroyed at exit. It
    // does not own the providers.
    static GeoDocProviderRegistry& registry();
    // Adds an entry, also when the name is present already.
    static void registerProvider(const String& typeName, GeoDocProvider* provider);
    // Removes the entry last registered under the name; false when none is,
    // also once the registry has been destroyed at exit.
    static bool unregisterProvider(const String& typeName);
    // Opens a document through the first registered provider that handles
    // the options' type (or, without a type, the path's extension); null
    // when none does or the provider fails. The caller owns the result.
    static GeoDoc* createDocument(const GeoDocOpts& opts);
    // The type name createDocument offers: the options' type, else the
    // extension of the path's file name; ASCII lower case.
    static String typeNameOf(const GeoDocOpts& opts);
};

} // namespace vantorel::geokit
