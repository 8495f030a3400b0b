#pragma once
// A log writer that shows each line it takes in a product-titled
// information box (through the dialog seam), for runs where someone
// watches the viewer rather than a log file.
//
// Configuration: "Logging/Acrobat/@enabled" ("false" and "no", any case,
// switch it off); without the key the writer stays disabled. It takes
// error and critical lines of every logger, formatted as the bare message
// (indented by open blocks), without marker, process id, time or source.
// Ownership: the log manager that it is added to owns it.
// Thread: write shows a box, so lines must come from the user-interface
// thread while the writer is enabled.

#include "toolkit/Config.h"
#include "toolkit/logging/LogWriter.h"

namespace vantorel::libacro {

class AcroLogWriter : public toolkit::ILogWriter {
public:
    explicit AcroLogWriter(const toolkit::Config& config);
    ~AcroLogWriter() override;

    bool isEnabled() const { return enabled_; }
    // The log manager offers lines only to open writers: open means enabled.
    bool isOpen() const override { return isEnabled(); }
    // Shows the line (without its line end) in an OK box; true.
    bool write(const toolkit::String& line) override;

private:
    bool enabled_ = false;
};

} // namespace vantorel::libacro
