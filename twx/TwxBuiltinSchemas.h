#pragma once
// The built-in record types every markup store holds, and the reading of a
// TWX `Schema` element that installs them (the TWX XML reader reads the
// schemas of a document the same way).
//
// Built-in schemas: "twx/twixie/1.0" to "1.2" (a markup's own values),
// "twx/author/1.0" (who made it) and "twx/store/1.0" to "1.2" (store-level
// values). Each comes from a fixed KML text read with readSchemaElement.
//
// Failures: none of their own; out of memory propagates.
//
// Threads: the texts are made once, safely, on first use; a store is used
// on one thread at a time.

#include "toolkit/String.h"

class TiXmlElement;

namespace vantorel::twx {

class TwxSchema;
class TwxStore;

// The fixed KML text declaring "twx/twixie/1.0", "1.1" and "1.2".
const toolkit::String& twixieSchemaTemplate();
// The fixed KML text declaring "twx/store/1.0", "1.1" and "1.2".
const toolkit::String& storeSchemaTemplate();

// Reads one `Schema` element into the store and returns the new schema,
// which the store owns; null when the store already holds a schema of the
// element's id (the element is then ignored whole).
//
// Attributes: `id` and `base` (default empty), `name` (default the id),
// `displayOrder` (decimal, default 0). `SimpleField` elements are collected
// from the element's own children and from the group elements below its
// `groups` children, at any depth; a field goes to the schema when its
// `group` is empty or the schema's id, to the group of that id otherwise,
// and is dropped when no group has that id. A `SimpleField` without `name`
// is skipped. Every child element of a `groups` element is a group schema,
// read for its `id`, `name`, `displayOrder` and nested `groups` (not its
// `base`); a later group replaces an earlier one of the same id.
TwxSchema* readSchemaElement(const TiXmlElement& element, TwxStore& store);

// Add the built-in schemas the store lacks; "twx/twixie/1.2" and
// "twx/author/1.0" (installTwixieSchemas) and "twx/store/1.2"
// (installStoreSchemas) are attached to the store itself when added.
void installTwixieSchemas(TwxStore& store);
void installStoreSchemas(TwxStore& store);

} // namespace vantorel::twx
