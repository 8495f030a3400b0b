#include "twx/TwxTextPool.h"

namespace vantorel::twx {

using toolkit::String;

String TwxTextPool::share(const String& text) {
    // Empty texts are shared by every String already.
    if (text.isEmpty() || passesThrough())
        return text;
    const auto held = texts_.find(text);
    if (held != texts_.end()) {
        ++shared_;
        return *held;
    }
    if (texts_.size() < limit_)
        texts_.insert(text);
    return text;
}

} // namespace vantorel::twx
