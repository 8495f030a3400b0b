/*
 * Decides whether optional content is shown, using on/off states held in contexts apart from the
 * document. A new context copies the default configuration's states into a map keyed by each
 * group's qpdf object pointer; pdOCGSetState changes that map alone, and pdOCContextIsVisible
 * resolves groups and membership dictionaries against it. Contexts live in the document's
 * ocContexts, where slot 0 belongs to the document itself, so that one has to be made before any
 * other.
 */
#include "host/PDOptionalContent.h"

#include "host/DocImpl.h"

namespace host {

namespace {

// Visibility starts an expression at depth 1, so 32 nested levels are evaluated; anything deeper
// counts as true. This also ends an array that contains itself.
constexpr int MaxExpressionDepth = 32;

QPDFObjectHandle ocProperties(DocImpl& doc) {
    QPDFObjectHandle p = doc.pdf->getRoot().getKey("/OCProperties");
    return p.isDictionary() ? p : QPDFObjectHandle::newNull();
}

QPDFObjectHandle ocgArray(DocImpl& doc) {
    QPDFObjectHandle p = ocProperties(doc);
    QPDFObjectHandle ocgs = p.isDictionary() ? p.getKey("/OCGs") : QPDFObjectHandle::newNull();
    return ocgs.isArray() ? ocgs : QPDFObjectHandle::newNull();
}

// Compares object identity, not content: a copy of a group's dictionary with the same entries is
// not a listed group.
bool isListedGroup(DocImpl& doc, QPDFObjectHandle obj) {
    QPDFObjectHandle ocgs = ocgArray(doc);
    if (!obj.isDictionary() || !ocgs.isArray())
        return false;
    for (int i = 0; i < ocgs.getArrayNItems(); ++i)
        if (ocgs.getArrayItem(i).getObjectPtr() == obj.getObjectPtr())
            return true;
    return false;
}

// States from the default configuration: /BaseState, then /ON and /OFF.
void initialStates(OCContextImpl& context) {
    DocImpl& doc = *context.doc;
    QPDFObjectHandle ocgs = ocgArray(doc);
    QPDFObjectHandle config = ocProperties(doc).isDictionary() ? ocProperties(doc).getKey("/D")
                                                                : QPDFObjectHandle::newNull();
    // Groups start on unless /BaseState is exactly /OFF; another name, such as /Unchanged, counts
    // as on.
    bool base = true;
    if (config.isDictionary() && config.getKey("/BaseState").isName())
        base = config.getKey("/BaseState").getName() != "/OFF";
    if (ocgs.isArray())
        for (int i = 0; i < ocgs.getArrayNItems(); ++i)
            if (ocgs.getArrayItem(i).isDictionary())
                context.states[ocgs.getArrayItem(i).getObjectPtr()] = base;
    // /OFF is applied after /ON, so a group named in both lists ends up off.
    for (const char* key : {"/ON", "/OFF"}) {
        QPDFObjectHandle list = config.isDictionary() ? config.getKey(key) : QPDFObjectHandle::newNull();
        if (!list.isArray())
            continue;
        for (int i = 0; i < list.getArrayNItems(); ++i) {
            QPDFObjectHandle g = list.getArrayItem(i);
            // Only groups already entered from /OCGs are changed; unlisted ones in /ON or /OFF are
            // ignored. The character at index 2 tells the keys apart: 'N' in "/ON", 'F' in "/OFF".
            if (g.isDictionary() && context.states.count(g.getObjectPtr()))
                context.states[g.getObjectPtr()] = key[2] == 'N';
        }
    }
}

// A group without a recorded state counts as on, which keeps content marked with unknown
// dictionaries shown. The lookup adds no entry to the map.
bool groupState(OCContextImpl& context, QPDFObjectHandle group) {
    auto found = context.states.find(group.getObjectPtr());
    return found == context.states.end() ? true : found->second;
}

bool visible(OCContextImpl& context, QPDFObjectHandle obj, int depth);

// Evaluates a /VE expression recursively. With A on and B off, [/And A [/Not B]] gives true &&
// !false, so true. A malformed part, an unknown operator or a /Not without operand evaluates to
// true at its own level, which an enclosing /Not then inverts. A dictionary operand is looked up
// directly as a group.
bool expression(OCContextImpl& context, QPDFObjectHandle ve, int depth) {
    if (depth > MaxExpressionDepth)
        return true;
    if (ve.isDictionary())
        return groupState(context, ve);
    if (!ve.isArray() || ve.getArrayNItems() < 1 || !ve.getArrayItem(0).isName())
        return true;
    const std::string op = ve.getArrayItem(0).getName();
    const int n = ve.getArrayNItems();
    if (op == "/Not")
        return n >= 2 ? !expression(context, ve.getArrayItem(1), depth + 1) : true;
    const bool isAnd = op == "/And";
    if (!isAnd && op != "/Or")
        return true;
    // Starts from the operator's neutral value, so /And without operands is true and /Or without
    // operands is false.
    bool result = isAnd;
    for (int i = 1; i < n; ++i) {
        const bool v = expression(context, ve.getArrayItem(i), depth + 1);
        result = isAnd ? result && v : result || v;
    }
    return result;
}

bool isMembershipDict(QPDFObjectHandle obj) {
    if (!obj.isDictionary())
        return false;
    QPDFObjectHandle type = obj.getKey("/Type");
    return type.isName() && type.getName() == "/OCMD";
}

bool visible(OCContextImpl& context, QPDFObjectHandle obj, int depth) {
    if (!obj.isDictionary())
        return true;
    if (!isMembershipDict(obj))
        return groupState(context, obj);
    // A /VE array takes precedence: /OCGs and /P are then not looked at.
    QPDFObjectHandle ve = obj.getKey("/VE");
    if (ve.isArray())
        return expression(context, ve, depth + 1);
    QPDFObjectHandle ocgs = obj.getKey("/OCGs");
    std::vector<QPDFObjectHandle> groups;
    // /OCGs may be one group or an array of them. Null and other non-dictionary entries are
    // dropped, so they do not count towards the policy.
    if (ocgs.isDictionary())
        groups.push_back(ocgs);
    else if (ocgs.isArray())
        for (int i = 0; i < ocgs.getArrayNItems(); ++i)
            if (ocgs.getArrayItem(i).isDictionary())
                groups.push_back(ocgs.getArrayItem(i));
    // Without this return an empty list would reach the default policy, where 0 > 0 is false, and
    // the content would be hidden.
    if (groups.empty())
        return true;
    const std::string policy = obj.getKey("/P").isName() ? obj.getKey("/P").getName() : "/AnyOn";
    int on = 0;
    for (auto& g : groups)
        on += groupState(context, g) ? 1 : 0;
    // With two of three groups on, /AllOn gives 2 == 3, hidden; /AnyOff gives 2 < 3, shown;
    // /AllOff gives 2 == 0, hidden; /AnyOn gives 2 > 0, shown. An unknown policy name falls
    // through to the /AnyOn test.
    const int count = static_cast<int>(groups.size());
    if (policy == "/AllOn")
        return on == count;
    if (policy == "/AnyOff")
        return on < count;
    if (policy == "/AllOff")
        return on == 0;
    return on > 0;
}

} // namespace

bool pdDocHasOptionalContent(PDDoc doc) {
    DocImpl& d = docImpl(doc);
    return translated([&] { return ocgArray(d).isArray(); });
}

CosObj pdDocOCConfig(PDDoc doc) {
    DocImpl& d = docImpl(doc);
    return translated([&] {
        QPDFObjectHandle p = ocProperties(d);
        QPDFObjectHandle config = p.isDictionary() ? p.getKey("/D") : QPDFObjectHandle::newNull();
        return config.isDictionary() ? wrap(d, config) : CosObj{};
    });
}

CosObj pdDocOCOrder(PDDoc doc) {
    const CosObj config = pdDocOCConfig(doc);
    if (!config.impl)
        return CosObj{};
    const CosObj order = cosDictGet(config, "Order");
    return cosType(order) == CosType::Array ? order : CosObj{};
}

// Entries that are not dictionaries are left out, so an index in the result can differ from the
// index in /OCGs.
std::vector<PDOCG> pdDocOCGs(PDDoc doc) {
    DocImpl& d = docImpl(doc);
    return translated([&] {
        std::vector<PDOCG> groups;
        QPDFObjectHandle ocgs = ocgArray(d);
        if (ocgs.isArray())
            for (int i = 0; i < ocgs.getArrayNItems(); ++i)
                if (ocgs.getArrayItem(i).isDictionary())
                    groups.push_back(PDOCG{wrap(d, ocgs.getArrayItem(i)).impl});
        return groups;
    });
}

PDOCG pdOCGFromCosObj(PDDoc doc, CosObj obj) {
    DocImpl& d = docImpl(doc);
    // A null object or one of another document yields the invalid handle instead of an error.
    if (!obj.impl || node(obj).doc != &d)
        return PDOCG{};
    return translated([&] { return isListedGroup(d, node(obj).object) ? PDOCG{obj.impl} : PDOCG{}; });
}

bool pdOCGIsValid(PDOCG group) { return cosType(CosObj{group.impl}) == CosType::Dict; }

CosObj pdOCGCosObj(PDOCG group) { return checkedObject(CosObj{group.impl}); }

std::string pdOCGName(PDOCG group) {
    if (!pdOCGIsValid(group))
        raiseError(errors::BadObject, "(optional-content group)");
    return translated([&] {
        QPDFObjectHandle name = node(CosObj{group.impl}).object.getKey("/Name");
        return name.isString() ? name.getUTF8Value() : std::string();
    });
}

PDOCMD pdOCMDFromCosObj(PDDoc doc, CosObj obj) {
    DocImpl& d = docImpl(doc);
    if (!obj.impl || node(obj).doc != &d)
        return PDOCMD{};
    return translated([&] { return isMembershipDict(node(obj).object) ? PDOCMD{obj.impl} : PDOCMD{}; });
}

// Reads /Type again on each call, so a handle turns invalid once its dictionary stops being an
// /OCMD.
bool pdOCMDIsValid(PDOCMD md) {
    return md.impl && translated([&] { return isMembershipDict(node(CosObj{md.impl}).object); });
}

CosObj pdOCMDCosObj(PDOCMD md) { return checkedObject(CosObj{md.impl}); }

namespace {

// A context in the default configuration's states; a failure leaves none.
OCContextImpl& madeContext(DocImpl& doc) {
    OCContextImpl& context = newContext(doc);
    try {
        translated([&] { initialStates(context); });
    } catch (...) {
        // newContext has already stored the context in the last slot. The slot is emptied rather
        // than removed, and pdDocOCContext recognises an empty slot 0 as a failed first try.
        doc.ocContexts.back().reset();
        throw;
    }
    return context;
}

} // namespace

PDOCContext pdDocOCContext(PDDoc doc) {
    DocImpl& d = docImpl(doc);
    // Clearing the list loses no caller's context, since pdOCContextNew makes others only after
    // slot 0 is filled.
    if (d.ocContexts.empty() || !d.ocContexts.front()) {
        d.ocContexts.clear();  // the document's own takes slot 0, after a failed first try too
        madeContext(d);
    }
    return contextHandle(*d.ocContexts.front());
}

// Were the document's own context not made first, the new one would take slot 0, be handed out as
// the document's own and be kept by pdOCContextFree.
PDOCContext pdOCContextNew(PDDoc doc) {
    pdDocOCContext(doc);  // the document's own comes first
    return contextHandle(madeContext(docImpl(doc)));
}

void pdOCContextFree(PDOCContext context) {
    if (!context)
        return;
    OCContextImpl& c = contextImpl(context);
    // Only the pointer is reset; the slot remains, so the slot numbers of later contexts still
    // index the right entries.
    if (c.slot != 0)  // the document's own stays with it
        c.doc->ocContexts[c.slot].reset();
}

bool pdOCGGetState(PDOCG group, PDOCContext context) {
    if (!pdOCGIsValid(group))
        raiseError(errors::BadObject, "(optional-content group)");
    return groupState(contextImpl(context), node(CosObj{group.impl}).object);
}

// Adds an entry when the group had none. The document is not marked as changed; drawing notices
// the new state because it compares the states themselves.
void pdOCGSetState(PDOCG group, PDOCContext context, bool on) {
    if (!pdOCGIsValid(group))
        raiseError(errors::BadObject, "(optional-content group)");
    contextImpl(context).states[node(CosObj{group.impl}).object.getObjectPtr()] = on;
}

bool pdOCContextIsVisible(PDOCContext context, CosObj ocObject) {
    // The context is resolved before the null test, so a freed context raises even when the object
    // is null.
    OCContextImpl& c = contextImpl(context);
    if (!ocObject.impl)
        return true;
    return translated([&] { return visible(c, node(ocObject).object, 0); });
}

} // namespace host
