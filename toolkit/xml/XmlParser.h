#pragma once
// The lenient character-driven state machine behind XmlDoc::parse. Internal
// to the XML document model.

#include "toolkit/xml/XmlDoc.h"

#include <cstddef>

namespace vantorel::toolkit {

// The nodes read so far for one open element, in blocks chained one after
// another and kept when the list is cleared, so that the next element reuses
// them. A long list thus never asks the heap for one large array while a
// tree is being built: the C library's heap merges all small free blocks
// before it hands out a large one. Owns its blocks, never the nodes.
class PendingNodes {
public:
    PendingNodes() = default;
    PendingNodes(PendingNodes&& other) noexcept;
    PendingNodes(const PendingNodes&) = delete;
    PendingNodes& operator=(const PendingNodes&) = delete;
    PendingNodes& operator=(PendingNodes&&) = delete;
    ~PendingNodes();

    void push(XmlElement* node);
    size_t size() const { return size_; }
    // Calls visit with each node in the order pushed.
    template <typename Visit>
    void forEach(Visit visit) const {
        size_t left = size_;
        for (const Block* block = head_; left > 0; block = block->next) {
            const size_t n = left < kBlockNodes ? left : kBlockNodes;
            for (size_t i = 0; i < n; ++i)
                visit(block->nodes[i]);
            left -= n;
        }
    }
    // Forgets the nodes and keeps the blocks.
    void clear() {
        size_ = 0;
        tail_ = head_;
    }

private:
    // A block with its link fills 512 bytes.
    static constexpr size_t kBlockNodes = 63;
    struct Block {
        XmlElement* nodes[kBlockNodes];
        Block* next = nullptr;
    };

    Block* head_ = nullptr;
    Block* tail_ = nullptr; // the block that takes the next node
    size_t size_ = 0;
};

class XmlParser {
public:
    // Parses n UTF-8 bytes into doc, whose root and prolog must be fresh.
    // Stops at the end, at the first byte sequence that is not UTF-8, or at
    // a NUL byte: U+0000 is no XML character and no String can hold it.
    static void parse(const char* bytes, size_t n, XmlDoc& doc);
    // Appends the nodes to element's children in one allocation, as
    // addChild would one by one, and empties the list: element owns them.
    static void adoptChildren(XmlElement& element, PendingNodes& nodes);
};

} // namespace vantorel::toolkit
