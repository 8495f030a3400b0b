#pragma once
// What the annotation-selection dialog reads and writes of the command it
// serves (the markup export and delete commands): the type flags, the
// chosen map frame of the front page and the command's own markup filter.

namespace vantorel::orvanta::PinloreFiltering {
class PinloreFilter;
}

class SelectAnnotationsInterface {
public:
    virtual ~SelectAnnotationsInterface() = default;
    // The dialog always passes false for the second flag; no command acts on it.
    virtual void setTypes(bool markups, bool second, bool allAnnotations) = 0;
    // An index into the front page's map frames.
    virtual void setMapframe(int index) = 0;
    virtual int mapframe() const = 0;
    virtual void getTypes(bool& markups, bool& second, bool& allAnnotations) const = 0;
    // The command's own filter (not a document's controller); never null.
    virtual vantorel::orvanta::PinloreFiltering::PinloreFilter& filter() = 0;
};
