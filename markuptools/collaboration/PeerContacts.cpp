#include "markuptools/collaboration/PeerContacts.h"

#include "guikit/MessageBoxes.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Tokenizer.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/TextFile.h"
#include "toolkit/logging/Logger.h"

#include <wx/intl.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantorel::markuptools {

using toolkit::String;
using toolkit::StringVec;
using toolkit::Tokenizer;

namespace {

// A contacts file is a short list; anything larger is refused as unreadable.
constexpr uint32_t kContactsSizeLimit = 16u * 1024u * 1024u;

const char* const kContactsSchemeSeparator = "://";

toolkit::Logger* contactsLog() { return toolkit::Logger::get("vantorel::markuptools::PeerContacts"); }

// The white space String::trim removes around a field.
bool contactsIsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool contactsIsQuote(char c) { return c == '"' || c == '\''; }

// A field enclosed in one kind of quote loses them; inside, a doubled quote
// or a backslash before it (which the tokenizer reads as no end) stands for
// that quote. Every other backslash stays: the file holds names, addresses
// and paths, not escaped texts.
std::string contactsUnquoted(const std::string& text) {
    if (text.size() < 2 || !contactsIsQuote(text[0]) || text.back() != text[0])
        return text;
    const char quote = text[0];
    const size_t last = text.size() - 1;
    std::string inner;
    for (size_t i = 1; i < last; ++i) {
        if ((text[i] == quote || text[i] == '\\') && i + 1 < last && text[i + 1] == quote)
            ++i;
        inner += text[i];
    }
    return inner;
}

// The next field of a line: without its comma and the white space around
// it, unquoted. Kept as bytes: a String made from bytes that begin with a
// NUL is empty, which would hide the NUL from the check below.
bool contactsNextField(Tokenizer& fields, std::string& field) {
    String raw;
    if (!fields.next(raw))
        return false;
    std::string text = raw.toStdString();
    if (!text.empty() && text.back() == ',')
        text.pop_back();
    size_t first = 0;
    size_t end = text.size();
    while (first < end && contactsIsBlank(text[first]))
        ++first;
    while (end > first && contactsIsBlank(text[end - 1]))
        --end;
    field = contactsUnquoted(text.substr(first, end - first));
    return true;
}

// A C0 control (NUL included), DEL or a C1 control (UTF-8 C2 80 to C2 9F).
bool contactsHasControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// Appends the non-empty group names of one group field; a field that still
// holds commas after unquoting (a quoted list) is split again.
void contactsAddGroupNames(const std::string& field, StringVec& groups) {
    if (field.find(',') == std::string::npos) {
        if (!field.empty())
            groups.add(String(field));
        return;
    }
    Tokenizer names{String(field)};
    std::string name;
    while (contactsNextField(names, name))
        if (!name.empty())
            groups.add(String(name));
}

// One line of the file: false for an invalid line (fewer than two fields,
// or a field holding a control character, which is logged); a valid line
// without groups adds nothing.
bool contactsReadLine(const String& line, unsigned lineNumber, ContactsList& contacts) {
    Tokenizer fields(line);
    if (fields.count() < 2)
        return false;
    std::vector<std::string> texts;
    std::string field;
    while (contactsNextField(fields, field)) {
        if (contactsHasControl(field)) {
            const std::string shown = toolkit::escapedBytes(field.data(), field.size(), field.size());
            contactsLog()->warning(String::format("contacts file %s, line %u: the field \"%s\" holds a control "
                                                  "character; the line is skipped",
                                                  contacts.path.c_str(), lineNumber, shown.c_str()),
                                   __func__, __LINE__);
            return false;
        }
        texts.push_back(field);
    }
    StringVec groups;
    for (size_t i = 2; i < texts.size(); ++i)
        contactsAddGroupNames(texts[i], groups);
    if (groups.count() == 0)
        return true;
    const TransportAddress split = splitTransport(String(texts[1]));
    addContact(webkit::Recipient(String(texts[0]), split.address), contacts, split.transport, groups);
    return true;
}

void contactsRefuseEncoding() {
    guikit::messageBox(wxGetTranslation("The Peer-to-Peer contacts file encoding is not supported."));
}

} // namespace

ContactsList ContactsList::forPreferences() {
    plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
    return ContactsList(plugin::UserPreferences::p2pExportContactsPath().value(),
                        preferences.hostEncoding ? plugin::hostTextEncoding() : toolkit::kCodecUtf8);
}

TransportAddress splitTransport(const String& text) {
    const int at = text.find(kContactsSchemeSeparator);
    if (at < 0)
        return {String("default"), text};
    return {text.substring(0, unsigned(at)), text.substring(unsigned(at) + unsigned(std::strlen(kContactsSchemeSeparator)))};
}

bool readContactsFile(ContactsList& contacts) {
    if (toolkit::checkAccess(contacts.path, 0) != 0)
        return true;
    const toolkit::TextFile file(contacts.path, kContactsSizeLimit, contacts.encoding, toolkit::kCodecUtf8);
    // An empty file decodes to nothing: it is refused like an undecodable one.
    if (!file.isValid() || file.lines().count() == 0) {
        contactsRefuseEncoding();
        return false;
    }
    unsigned invalid = 0;
    unsigned lineNumber = 0;
    for (const String* line : file.lines()) {
        ++lineNumber;
        if (line->startsWith("#"))
            continue;
        if (!contactsReadLine(*line, lineNumber, contacts))
            ++invalid;
    }
    return invalid == 0;
}

void addContact(const webkit::Recipient& recipient, ContactsList& contacts, const String& transport,
                const StringVec& groups) {
    contacts.recipients.append(new webkit::Recipient(recipient));
    contacts.records.push_back(ContactRecord{transport, groups});
}

StringVec contactGroupNames(const ContactsList& contacts) {
    StringVec names;
    for (const ContactRecord& record : contacts.records)
        for (uint32_t i = 0; i < record.groups.count(); ++i)
            names.addUnique(record.groups[i]);
    return names;
}

RecipientGroups recipientsForGroups(const ContactsList& contacts, const StringVec& chosen) {
    RecipientGroups groups;
    for (uint32_t i = 0; i < contacts.records.size(); ++i) {
        const ContactRecord& record = contacts.records[i];
        bool belongs = false;
        for (uint32_t g = 0; g < record.groups.count() && !belongs; ++g)
            belongs = chosen.find(record.groups[g]) >= 0;
        if (belongs && contacts.recipients.at(i))
            groups[record.transport].push_back(*contacts.recipients.at(i));
    }
    return groups;
}

} // namespace vantorel::markuptools
