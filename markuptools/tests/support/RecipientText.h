#pragma once
// Recipient groups as text, for comparing them in tests.

#include "markuptools/collaboration/EMailManager.h"

#include <string>
#include <vector>

namespace markuptools_test {

// "transport: name <address>" for each recipient, in map order.
inline std::vector<std::string> describeRecipients(const vantorel::markuptools::RecipientGroups& groups) {
    std::vector<std::string> out;
    for (const auto& [transport, recipients] : groups)
        for (const auto& recipient : recipients)
            out.push_back(transport.toStdString() + ": " + recipient.displayName.toStdString() + " <" +
                          recipient.address.toStdString() + ">");
    return out;
}

} // namespace markuptools_test
