// URLs and file paths as the downloader and the collaboration links receive them.
#include "fuzz/FuzzTarget.h"
#include "toolkit/web/Url.h"

VANTOREL_FUZZ_TARGET(Url) {
    using vantorel::webkit::Url;
    Url url(vantorel::toolkit::String(vantorel::fuzz::asText(data, size).c_str()));
    if (!url.error()) {
        (void)url.isFile();
        (void)url.isRemoteFile();
    }
    return 0;
}
