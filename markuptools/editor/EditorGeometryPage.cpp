// The editor's Geometry page: a read-only grid of the markup's vertices in
// the first mini display's system, with its length and area below; a
// selected row marks its vertex on the page.
#include "markuptools/editor/EditorGeometry.h"
#include "markuptools/editor/PinloreEditor.h"

#include "guikit/LabelWrap.h"
#include "host/PDDoc.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "twx/Twixie.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"

#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <exception>
#include <vector>

namespace vantorel::markuptools {

namespace {

// The grid label of a column.
void setColumnLabel(wxGrid* grid, int column, const toolkit::String& text) {
    grid->SetColLabelValue(column, wxString::FromUTF8(text.c_str()));
}

// Appends the table's coordinate columns after the vertex number column
// and its rows, then sizes the columns to their contents.
void fillVertexGrid(wxGrid* grid, const geokit::Mapframe* mapframe, const toolkit::String& systemText,
                    const std::vector<twx::TwxCoord>& coordinates, bool closed) {
    const VertexTable table = makeVertexTable(mapframe, systemText, coordinates, closed);
    if (!table.headings.empty())
        grid->AppendCols(int(table.headings.size()));
    for (std::size_t column = 0; column < table.headings.size(); ++column)
        setColumnLabel(grid, int(column + 1), table.headings[column]);
    if (!table.rows.empty())
        grid->AppendRows(int(table.rows.size()));
    for (std::size_t row = 0; row < table.rows.size(); ++row)
        for (std::size_t column = 0; column < table.rows[row].size(); ++column)
            grid->SetCellValue(int(row), int(column), wxString::FromUTF8(table.rows[row][column].c_str()));
    grid->AutoSizeColumns(false);
}

// The corner of an annotation's "Rect" that a vertex row stands for: the
// four corners of a square in the order lower-left, lower-right,
// upper-right, upper-left; the upper-left corner of any other shape.
std::optional<host::FixedPoint> rectVertex(host::PDAnnot annot, bool square, int row) {
    const std::optional<host::FixedPoint> first = readAnnotPoint(0, "Rect", annot);
    const std::optional<host::FixedPoint> second = readAnnotPoint(1, "Rect", annot);
    if (!first || !second)
        return std::nullopt;
    if (!square)
        return host::FixedPoint{first->h, second->v};
    switch (row) {
    case 0:
        return host::FixedPoint{first->h, first->v};
    case 1:
        return host::FixedPoint{second->h, first->v};
    case 2:
        return host::FixedPoint{second->h, second->v};
    case 3:
        return host::FixedPoint{first->h, second->v};
    default:
        return std::nullopt;
    }
}

// The page point of vertex row of the annotation, read from its own
// entries; none when it has no such point.
std::optional<host::FixedPoint> annotVertex(host::PDAnnot annot, int row) {
    const host::Atom subtype = host::pdAnnotSubtype(annot);
    if (subtype == host::atomFromString("Polygon") || subtype == host::atomFromString("PolyLine"))
        return readAnnotPoint(row, "Vertices", annot);
    if (subtype == host::atomFromString("Line"))
        return readAnnotPoint(row, "L", annot);
    return rectVertex(annot, subtype == host::atomFromString("Square"), row);
}

} // namespace

wxPanel* PinloreEditor::buildGeometryPage(wxNotebook* book) {
    auto* panel = new wxPanel(book, editor_id::kGeometryPanel);
    auto* top = new wxBoxSizer(wxVERTICAL);

    vertexGrid_ = new wxGrid(panel, editor_id::kVertexGrid, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER);
    vertexGrid_->CreateGrid(0, 1, wxGrid::wxGridSelectRows);
    vertexGrid_->EnableEditing(false);
    vertexGrid_->SetRowLabelSize(0);
    vertexGrid_->DisableDragRowSize();
    vertexGrid_->DisableDragColMove();
    vertexGrid_->SetColLabelSize(wxGRID_AUTOSIZE);
    vertexGrid_->SetColLabelValue(0, _("Vertex#"));
    vertexGrid_->SetColFormatNumber(0);
    top->Add(vertexGrid_, 1, wxEXPAND | wxALL, 5);

    auto* lines = new wxFlexGridSizer(2);
    lengthLine_ = new guikit::zvqStaticText(480, panel, wxID_ANY, wxEmptyString);
    areaLine_ = new guikit::zvqStaticText(480, panel, wxID_ANY, wxEmptyString);
    lines->Add(lengthLine_, 0, wxALL, 5);
    lines->Add(areaLine_, 0, wxALL, 5);
    top->Add(lines, 0, wxEXPAND);
    panel->SetSizer(top);

    vertexGrid_->Bind(wxEVT_GRID_SELECT_CELL, &PinloreEditor::OnVertexCellSelected, this);
    return panel;
}

void PinloreEditor::fillGeometryPage() {
    vertexGrid_->BeginBatch();
    if (vertexGrid_->GetNumberRows() > 0)
        vertexGrid_->DeleteRows(0, vertexGrid_->GetNumberRows());
    if (vertexGrid_->GetNumberCols() > 1)
        vertexGrid_->DeleteCols(1, vertexGrid_->GetNumberCols() - 1);
    lengthLine_->SetLabel(wxEmptyString);
    areaLine_->SetLabel(wxEmptyString);
    if (workingCopy_) {
        // The annotation as it lies on the page now, which may have been
        // moved or reshaped since the markup was stored.
        acrokit::PdflTwxConverter::annotToTwixie(mapframe_, *workingCopy_, markupStore(), annot_);
        const twx::TwxGeometry& geometry = workingCopy_->getGeometry();
        std::vector<twx::TwxCoord> coordinates;
        for (const twx::TwxCoord* coord : geometry.coordinates())
            coordinates.push_back(*coord);
        fillVertexGrid(vertexGrid_, mapframe_, workingCopy_->getCoordSys().toSrsText(), coordinates,
                       geometry.kind() == twx::TwxGeometry::kPolygon);
        lengthLine_->SetLabel(wxString::FromUTF8(lengthText(coordinates, mapframe_).c_str()));
        areaLine_->SetLabel(wxString::FromUTF8(areaText(mapframe_, coordinates).c_str()));
    }
    vertexGrid_->EndBatch();
    setHighlightPoint(std::nullopt);
}

void PinloreEditor::OnVertexCellSelected(wxGridEvent& event) {
    event.Skip();
    // The fill moves the grid's cursor too; it clears the highlight itself.
    if (vertexGrid_->GetBatchCount() > 0)
        return;
    if (!notebook_ || notebook_->GetCurrentPage() != vertexGrid_->GetParent() || vertexGrid_->GetNumberRows() == 0)
        return;
    try {
        if (!host::pdAnnotIsValid(annot_))
            return;
        if (const std::optional<host::FixedPoint> point = annotVertex(annot_, event.GetRow()))
            setHighlightPoint(point);
    } catch (const std::exception&) {
        // An annotation whose entries cannot be read marks nothing.
    }
}

} // namespace vantorel::markuptools
