#pragma once
// The user's peer-to-peer contacts file and the recipients chosen from it.
//
// The file is text, one contact a line: a display name, an address and one
// or more group names, separated by commas (toolkit::Tokenizer: a field may
// be quoted with '"' or '\'', commas inside quotes do not separate). Fields
// are trimmed and lose their enclosing quotes; inside them a doubled quote,
// or a backslash before the quote, stands for the quote, and every other
// backslash stays as written. A quoted group field holding commas names
// several groups. Lines starting with "#" are comments; a line with fewer
// than two fields is invalid, and so is a line with a control character
// (C0, NUL included, DEL or C1) in a field, which is logged as a warning
// with the file, line and field; a contact without a group is skipped. An
// address "scheme://rest" names its transport (see splitTransport); a plain
// address uses the transport "default".
//
// Encoding: the one the list was made with (forPreferences: the host's
// text encoding when the preference host_encoding is on, else UTF-8), then
// UTF-8. A file that decodes in neither, or decodes to no text at all, is
// refused with the information box "The Peer-to-Peer contacts file encoding
// is not supported." and gives no contacts.
//
// Group names are compared byte for byte: names differing only in case are
// two groups.
// Thread: the host's user-interface thread (the box); nothing throws but
// std::bad_alloc.

#include "markuptools/collaboration/EMailManager.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/TypedVec.h"
#include "webkit/MailClient.h"

#include <cstdint>
#include <vector>

namespace vantorel::markuptools {

// One contact's transport and groups, at the index of its recipient.
struct ContactRecord {
    toolkit::String transport;
    toolkit::StringVec groups;
};

// The contacts of one run of the share command, in file order.
struct ContactsList {
    ContactsList(const toolkit::String& path, int32_t encoding) : path(path), encoding(encoding) {}
    // A copy would share the recipients without owning them.
    ContactsList(const ContactsList&) = delete;
    ContactsList& operator=(const ContactsList&) = delete;
    // The file named by P2PExportContactsPath, read in the preferences'
    // encoding (see the file comment).
    static ContactsList forPreferences();

    toolkit::String path;
    int32_t encoding;  // a codec id (toolkit/codecs/Codec.h); UTF-8 is the fallback
    toolkit::ManagedTypedVec<webkit::Recipient> recipients;
    std::vector<ContactRecord> records;
};

// An address text split into its transport and the address proper.
struct TransportAddress {
    toolkit::String transport;
    toolkit::String address;
};

// "http://host:8080" gives "http" and "host:8080" (the text before and
// after the first "://"); a text without "://" gives "default" and the
// whole text.
TransportAddress splitTransport(const toolkit::String& text);

// Fills the list from its file (nothing and no box when the file does not
// exist; the box when it cannot be decoded, see the file comment). True
// when the file was read and no line was invalid.
bool readContactsFile(ContactsList& contacts);

// Appends a copy of the recipient and its record to the list.
void addContact(const webkit::Recipient& recipient, ContactsList& contacts, const toolkit::String& transport,
                const toolkit::StringVec& groups);

// Every group name once, in order of first appearance.
toolkit::StringVec contactGroupNames(const ContactsList& contacts);

// For each contact in file order that belongs to one of the chosen groups,
// a copy of its recipient in the list of its transport (once, however many
// of its groups were chosen).
RecipientGroups recipientsForGroups(const ContactsList& contacts, const toolkit::StringVec& chosen);

} // namespace vantorel::markuptools
