#pragma once
// The downloader: fetches the resource of a location into a local file.
// Local and UNC files are used where they are; http resources are saved
// into the downloader's temporary folder, where they stay until the
// downloader goes (for the process-wide one: at process exit).

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/TypedVec.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/web/HttpClient.h"

#include <memory>
#include <mutex>

namespace vantorel::webkit {

class HttpResponse;

class WGetHelper : toolkit::NonCopyable {
public:
    // The process-wide downloader, made on first use.
    static WGetHelper& instance();

    explicit WGetHelper(const HttpClientOpts& opts = HttpClientOpts());
    // Deletes the downloaded files and the temporary folder.
    virtual ~WGetHelper();

    // Puts into localPath the local path of the location's resource, or the
    // empty text when nothing was fetched (an https or other location, a
    // response without Content-Type, a file that could not be written).
    // When parameterText is given it receives null, or a copy made
    // with malloc (the caller frees it) of the text after the Content-Type's
    // ';', such as "charset=UTF-8". A failed HTTP exchange throws
    // vantorel::common::AdHocException.
    void download(toolkit::String& localPath, const toolkit::String& location, char** parameterText);

    // The folder the downloads go to; empty before the first download.
    toolkit::String folder() const;

private:
    toolkit::String saveBody(const HttpResponse& response, const toolkit::String& name);

    HttpClientOpts opts_;
    mutable std::mutex mutex_;
    std::unique_ptr<toolkit::TempDir> tempDir_;
    // Declared after the folder, so that the files go before it.
    toolkit::TypedVec<toolkit::TempFile> files_{-1, 64, true};
};

} // namespace vantorel::webkit
