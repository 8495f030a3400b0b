#include "toolkit/Translate.h"

#include <libintl.h>

namespace vantorel::toolkit {

const char* translate(const char* text) { return dgettext(kTextDomain, text); }

} // namespace vantorel::toolkit
