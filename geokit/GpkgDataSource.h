#pragma once
// A GeoPackage file attached to a document, as a data source: queried and
// updated through SQLite, its geometries read through GDAL's GeoPackage
// driver.
//
// The attachment is extracted into a sub-folder of its own below one
// process-wide extraction folder, so sources whose attachments share a
// file name never see each other's copy. The folder is deleted with its
// files, and a fresh one made, once the last GeoPackage source is gone.

#include "geokit/DataSource.h"

#include <memory>

struct sqlite3;

namespace vantorel::toolkit {
class TempDir;
}

namespace vantorel::geokit {

class GpkgDataSource : public DataSource {
public:
    // Without an attachment nothing is opened.
    GpkgDataSource(GeoDocAttachment* attachment, const String& name);
    ~GpkgDataSource() override;

    // Modes: 0 whole value, 1 any part, 2 end, 3 start (the
    // text is a GLOB pattern part, matched against every column but the
    // first); 4 the row whose fid equals the text.
    DsQueryResultsRef query(const DsTable& table, const String& text, int geometryFlag, int mode) override;
    DsQueryResultsRef newResults() override;
    // Writes every row by its primary key in one transaction; true only
    // when the transaction was committed. A failure leaves the file as it
    // was and its message in errorText().
    bool update(const DsQueryResults& results) override;
    // Releases the SQLite connection and the GDAL data set, so that the
    // file is complete on disk.
    void close() override;
    // Extracts the attachment when its copy is not there yet, then opens
    // the copy. A failure to open is kept in errorText().
    void open() override;

    // Fills the table list from the package's geometry-column registry.
    void readTables();

    bool isOpen() const { return db_ != nullptr; }
    // The message of the last failure of open or update; empty otherwise.
    const String& errorText() const { return errorText_; }

    // The extraction folder currently in use (with a trailing '/').
    static String extractionFolder();
    // The working copy of the attachment that queries and updates use;
    // empty without an attachment.
    String workingFilePath() const { return file_ ? extractedPath() : String(); }

private:
    String extractedPath() const;

    sqlite3* db_ = nullptr;
    std::shared_ptr<toolkit::TempDir> tempFolder_;
    // The GDAL data set (GDALDatasetH); null when closed.
    void* ogrSource_ = nullptr;
    // This source's sub-folder name in the extraction folder.
    String subFolder_;
    String errorText_;
};

} // namespace vantorel::geokit
