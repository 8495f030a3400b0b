#pragma once
// The dense linear algebra behind the least-squares fit: a matrix of owned
// row vectors, LU decomposition with implicit partial pivoting, and forward
// and back substitution. Failures throw yanal::Exn with the matrix texts.

#include <vector>

namespace yanal {

class Matrix {
public:
    // A rows x columns matrix of zeros; "Out of memory." when it cannot be
    // allocated.
    Matrix(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    std::vector<double>& operator[](int row) { return cells_[row]; }
    const std::vector<double>& operator[](int row) const { return cells_[row]; }

    void swapRows(int first, int second) { cells_[first].swap(cells_[second]); }

private:
    int rows_;
    int columns_;
    std::vector<std::vector<double>> cells_;
};

// Replaces m by its LU decomposition (rows permuted as pivots records).
// Each row is weighed by the inverse of its largest entry when choosing the
// pivot; a zero pivot is replaced by tiny so that the substitution can go on.
// Throws "The Matrix is not square.", "The Matrix and Vector have
// incompatible dimensions." (pivots not of m's size) or "The Matrix is
// singular." (a row of zeros).
void luDecompose(Matrix& m, std::vector<int>& pivots, double tiny);

// Solves LU x = rhs in place, with the decomposition and pivots from
// luDecompose. Throws "The Matrix and Vector have incompatible dimensions."
// when the sizes disagree.
void luSolve(const Matrix& lu, const std::vector<int>& pivots, std::vector<double>& rhs);

} // namespace yanal
