#pragma once
// The sqlite3 tool run on the generated EPSG catalogue (geodb.db3 of the
// common data folder): the oracle of tests of catalogue look-ups and of the
// code built on them; and the same tool run on PROJ's own database, the
// source the catalogue is generated from, for tests that must not take the
// catalogue's word.

#include <string>
#include <vector>

namespace vantorel::testing {

// The catalogue file the system opens: "epsgdb-6.17/geodb.db3" below the
// folder VANTOREL_COMMON_DIR names; empty when that variable is unset.
std::string cataloguePath();

// What sqlite3 printed for one statement.
struct CatalogueAnswer {
    // One entry per output line, columns joined by '|' (sqlite3's list mode).
    std::vector<std::string> lines;
    // Why there is no answer: sqlite3 missing (naming its package), no
    // catalogue file, or sqlite3's own failure with the statement; empty on
    // success. A test fails on it, it never skips.
    std::string failure;

    bool ok() const { return failure.empty(); }
};

// Runs the statement (one or more SQL statements, given on standard input,
// so it needs no shell quoting) with sqlite3 on the catalogue, read-only,
// stopping at the first error. Safe from several threads.
CatalogueAnswer queryCatalogue(const std::string& statement);

// The same on any SQLite file (a GeoPackage, say): its failure names a
// missing sqlite3, a path that is no file, or sqlite3's own error.
CatalogueAnswer querySqliteFile(const std::string& path, const std::string& statement);

// The same on PROJ's database: proj.db in the first folder that
// `projinfo --searchpaths` prints holding one (PROJ's schema: tables
// geodetic_crs, projected_crs, conversion, geodetic_datum, alias_name, ...).
// Its failure also names a missing projinfo or a proj.db found nowhere.
CatalogueAnswer queryProjDatabase(const std::string& statement);

// The lowest code of a geographic 2D system whose name is its datum's name
// or alias, that is the only system of that datum, and that has no
// geocentric-translation or Helmert operation to WGS 84 in the catalogue:
// the answer's one line. What a datum without a shift is tested with.
CatalogueAnswer geographicSystemWithoutWgs84Shift();

// The names that contain the text, ASCII letters compared without case (as
// SQL LIKE compares them), in their order: what a search by a contained
// text keeps of the full list.
std::vector<std::string> namesContaining(const std::vector<std::string>& names, const std::string& text);

// The text as an SQL string literal: in single quotes, every quote
// doubled.
std::string sqlQuoted(const std::string& text);

} // namespace vantorel::testing
