/*
 * Reads a text list of contacts and selects recipients from it by group. Each accepted line holds
 * a name, an address with an optional transport prefix, and one or more groups. The result lies in
 * two parallel lists, recipients and records, where the same index means the same contact;
 * addContact extends both together. The group names offered to the user come from the records, and
 * the chosen ones lead back to recipients sorted by transport.
 */
#include "markuptools/PeerContacts.h"

#include "plugin/UserPreferences.h"
#include "plugin/guikit/MessageBoxes.h"
#include "toolkit/Tokenizer.h"
#include "toolkit/codecs/Codec.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/TextFile.h"

#include <wx/intl.h>

#include <cstring>

namespace vantorel::markuptools {

using toolkit::String;
using toolkit::StringVec;
using toolkit::Tokenizer;

namespace {

// A contacts file is a short list; anything larger is refused as unreadable.
constexpr uint32_t kContactsSizeLimit = 16u * 1024u * 1024u;

const char* const kContactsSchemeSeparator = "://";

// Appends the non-empty group names of one group field; a field that still
// holds commas after unquoting (a quoted list) is split again.
void contactsAddGroupNames(const String& field, StringVec& groups) {
    // A field without a comma is one group name and needs no second split.
    if (field.find(',') < 0) {
        if (!field.isEmpty())
            groups.add(field);
        return;
    }
    Tokenizer names(field);
    String name;
    while (names.nextToken(name, true))
        if (!name.isEmpty())
            groups.add(name);
}

// One line of the file: false for an invalid line (fewer than two fields);
// a valid line without groups adds nothing.
bool contactsReadLine(const String& line, ContactsList& contacts) {
    Tokenizer fields(line);
    // The count is checked before name and address are taken, so both reads below have a field to
    // return.
    if (fields.count() < 2)
        return false;
    String name;
    String address;
    fields.nextToken(name, true);
    fields.nextToken(address, true);
    StringVec groups;
    String field;
    while (fields.nextToken(field, true))
        contactsAddGroupNames(field, groups);
    // A contact without a group could never be chosen by group, so it is left out, yet its line
    // still counts as valid.
    if (groups.count() == 0)
        return true;
    const TransportAddress split = splitTransport(address);
    addContact(webkit::Recipient(name, split.address), contacts, split.transport, groups);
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
    // A contacts file that does not exist is no error: the list stays as it was and the result is
    // true.
    if (toolkit::checkAccess(contacts.path, 0) != 0)
        return true;
    const toolkit::TextFile file(contacts.path, kContactsSizeLimit, contacts.encoding, toolkit::kCodecUtf8);
    // An empty file decodes to nothing: it is refused like an undecodable one.
    if (!file.isValid() || file.lines().count() == 0) {
        contactsRefuseEncoding();
        return false;
    }
    // Invalid lines are counted and do not stop the reading. The contacts from valid lines stay in
    // the list even when the result is false.
    unsigned invalid = 0;
    for (const String* line : file.lines()) {
        if (line->startsWith("#"))
            continue;
        if (!contactsReadLine(*line, contacts))
            ++invalid;
    }
    return invalid == 0;
}

void addContact(const webkit::Recipient& recipient, ContactsList& contacts, const String& transport,
                const StringVec& groups) {
    // Both lists must grow in the same call and order, because recipientsForGroups uses one index
    // for both.
    contacts.recipients.append(new webkit::Recipient(recipient));
    contacts.records.push_back(ContactRecord{transport, groups});
}

StringVec contactGroupNames(const ContactsList& contacts) {
    StringVec names;
    // Names appear in the order in which they are first met, each once.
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
        // The search stops at the first chosen group that matches, so a contact that belongs to
        // two chosen groups is still added once.
        for (uint32_t g = 0; g < record.groups.count() && !belongs; ++g)
            belongs = chosen.find(record.groups[g]) >= 0;
        if (belongs && contacts.recipients.at(i))
            groups[record.transport].push_back(*contacts.recipients.at(i));
    }
    return groups;
}

} // namespace vantorel::markuptools
