#pragma once
// Builds PDF objects in an open document for the tests, through the host:
// numbers, names, strings, arrays and (indirect) dictionaries from plain
// values.

#include "host/Atom.h"
#include "host/Cos.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pdfgeo_test {

using CosEntries = std::vector<std::pair<std::string, host::CosObj>>;

class CosBuilder {
public:
    explicit CosBuilder(host::CosDoc cos) : cos_(cos) {}

    host::CosDoc cos() const { return cos_; }
    host::CosObj number(double value) const { return host::cosNewReal(cos_, false, value); }
    host::CosObj integer(std::int64_t value) const { return host::cosNewInteger(cos_, false, value); }
    host::CosObj name(const std::string& value) const {
        return host::cosNewName(cos_, false, host::atomFromString(value));
    }
    host::CosObj text(const std::string& value) const { return host::cosNewString(cos_, false, value); }
    host::CosObj numbers(const std::vector<double>& values) const {
        const host::CosObj array = host::cosNewArray(cos_, false);
        for (double value : values)
            host::cosArrayAppend(array, number(value));
        return array;
    }
    host::CosObj array(const std::vector<host::CosObj>& items) const {
        const host::CosObj result = host::cosNewArray(cos_, false);
        for (const host::CosObj& item : items)
            host::cosArrayAppend(result, item);
        return result;
    }
    // An indirect dictionary of the entries, in order.
    host::CosObj dict(const CosEntries& entries) const {
        const host::CosObj result = host::cosNewDict(cos_, true);
        for (const auto& [key, value] : entries)
            host::cosDictPut(result, key, value);
        return result;
    }

private:
    host::CosDoc cos_;
};

} // namespace pdfgeo_test
