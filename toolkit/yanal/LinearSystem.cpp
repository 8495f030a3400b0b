/*
 * Solves square linear systems in two steps that must run in order. luDecompose overwrites the
 * matrix with its two triangular factors and records in pivots which row was swapped in at each
 * column; luSolve repeats those swaps on a right-hand side while substituting. luSolve changes
 * neither the matrix nor the pivots, so one decomposition serves several right-hand sides.
 */
#include "toolkit/yanal/LinearSystem.h"

#include "toolkit/yanal/Exn.h"

#include <cmath>
#include <new>
#include <utility>

namespace yanal {

Matrix::Matrix(int rows, int columns) : rows_(rows), columns_(columns) {
    // Tested before the allocation, where a negative count would turn into a huge unsigned size.
    if (rows < 0 || columns < 0)
        throw Exn(matrixDimensionsText());
    try {
        cells_.assign(rows, std::vector<double>(columns, 0.0));
    } catch (const std::bad_alloc&) {
        throw Exn(outOfMemoryText());
    }
}

namespace {

// The inverse of each row's largest absolute entry.
std::vector<double> rowWeights(const Matrix& m) {
    std::vector<double> weights(m.rows());
    for (int row = 0; row < m.rows(); ++row) {
        double largest = 0.0;
        for (int column = 0; column < m.columns(); ++column)
            largest = std::max(largest, std::fabs(m[row][column]));
        // Such a row makes the matrix singular and would also cause a division by zero below.
        if (largest == 0.0)
            throw Exn(singularMatrixText());
        weights[row] = 1.0 / largest;
    }
    return weights;
}

} // namespace

// Crout's method: column by column, the upper part first, then the lower part
// with the pivot chosen among the remaining rows by weighted size.
void luDecompose(Matrix& m, std::vector<int>& pivots, double tiny) {
    const int n = m.rows();
    if (m.columns() != n)
        throw Exn(notSquareText());
    // The caller sizes pivots beforehand; it is not resized here.
    if (static_cast<int>(pivots.size()) != n)
        throw Exn(vectorDimensionsText());
    std::vector<double> weights = rowWeights(m);

    // For rows (2, 4) and (4, 2), both weights are 0.25. Column 0 picks row 1, swaps, and scales
    // the entry below the pivot to 0.5; column 1 leaves 4 - 0.5 * 2 = 3. The result is rows (4, 2)
    // and (0.5, 3) with pivots 1, 1.
    for (int column = 0; column < n; ++column) {
        for (int row = 0; row < column; ++row) {
            double sum = m[row][column];
            for (int k = 0; k < row; ++k)
                sum -= m[row][k] * m[k][column];
            m[row][column] = sum;
        }
        double largest = 0.0;
        int pivotRow = column;
        for (int row = column; row < n; ++row) {
            double sum = m[row][column];
            for (int k = 0; k < column; ++k)
                sum -= m[row][k] * m[k][column];
            m[row][column] = sum;
            const double weighed = weights[row] * std::fabs(sum);
            // On equal weights the later row wins.
            if (weighed >= largest) {
                largest = weighed;
                pivotRow = row;
            }
        }
        if (pivotRow != column) {
            m.swapRows(pivotRow, column);
            // The displaced row takes its weight along. The weight at column itself is not
            // updated, as later columns look only at rows below it.
            weights[pivotRow] = weights[column];
        }
        pivots[column] = pivotRow;
        if (m[column][column] == 0.0)
            m[column][column] = tiny;
        const double inversePivot = 1.0 / m[column][column];
        for (int row = column + 1; row < n; ++row)
            m[row][column] *= inversePivot;
    }
}

void luSolve(const Matrix& lu, const std::vector<int>& pivots, std::vector<double>& rhs) {
    const int n = lu.rows();
    if (lu.columns() != n || static_cast<int>(pivots.size()) != n || static_cast<int>(rhs.size()) != n)
        throw Exn(vectorDimensionsText());
    // Forward substitution, with each recorded swap made just before its row is needed. The lower
    // factor's diagonal of ones is not stored, so nothing is divided here. With the factors (4,
    // 2), (0.5, 3) and pivots 1, 1, the right-hand side (10, 8) becomes (8, 6).
    for (int row = 0; row < n; ++row) {
        const int pivot = pivots[row];
        if (pivot < 0 || pivot >= n)
            throw Exn(vectorDimensionsText());
        double sum = rhs[pivot];
        rhs[pivot] = rhs[row];
        for (int k = 0; k < row; ++k)
            sum -= lu[row][k] * rhs[k];
        rhs[row] = sum;
    }
    // Back substitution from the last row up, as each row needs the unknowns after it: (8, 6)
    // gives 6 / 3 = 2, then (8 - 2 * 2) / 4 = 1.
    for (int row = n - 1; row >= 0; --row) {
        double sum = rhs[row];
        for (int k = row + 1; k < n; ++k)
            sum -= lu[row][k] * rhs[k];
        rhs[row] = sum / lu[row][row];
    }
}

} // namespace yanal
