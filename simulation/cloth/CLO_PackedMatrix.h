#ifndef CLO_PACKEDMATRIX_H
#define CLO_PACKEDMATRIX_H

// A block-sparse or block-diagonal matrix's blocks copied column by column
// into one array, for the many products of one conjugate-gradient solve.
// Its products equal the source matrix's own bit for bit.

#include <vector>

class CLO_DiagonalMatrix;
class CLO_Matrix;
class CLO_Vector;

class CLO_PackedMatrix
{
public:
    // Copies the blocks (a later change to the source is not seen); a
    // diagonal matrix packs as one block a row.
    void pack(const CLO_Matrix &a);
    void pack(const CLO_DiagonalMatrix &d);
    int rows() const { return (int)myRowStart.size() - 1; }
    // y = F (A x), F a packed diagonal matrix or none (y sized to the rows).
    void multVec(const CLO_Vector &x, CLO_Vector &y, const CLO_PackedMatrix *filter = nullptr) const;
    // The same, returning x . y summed as CLO_Vector::dot does.
    double multVecDot(const CLO_Vector &x, CLO_Vector &y, const CLO_PackedMatrix *filter) const;
    // For a packed diagonal matrix D: y = x, then y_i = D_i x_i for the rows D has, as
    // CLO_DiagonalMatrix::multVec does; y may be x.
    void multDiagonal(const CLO_Vector &x, CLO_Vector &y) const;
    // The same (y not x), returning x . y summed as CLO_Vector::dot does.
    double multDiagonalDot(const CLO_Vector &x, CLO_Vector &y) const;

private:
    template <bool DOT>
    double product(const CLO_Vector &x, CLO_Vector &y, const CLO_PackedMatrix *filter) const;
    void packBlock(size_t k, int column, const float *rowMajor);
    void packPairs();

    // Eight floats, for the paired layout's 256-bit loads.
    struct alignas(32) clo_Octet
    {
        float v[8];
    };

    std::vector<int> myRowStart{0}; // first block of each row, and the end
    std::vector<unsigned> myColumns; // each block's column's place in myBroadcast, in floats
    std::vector<float> myEntries;   // 9 a block, column-major, then 3 of padding
    // With 256-bit vectors, a block-sparse matrix's rows two by two instead
    // (myEntries then empty): first the blocks both rows have, each pair of
    // columns side by side (column c of the first row's block in lanes 0-3,
    // of the second row's in lanes 4-7, the fourth lane of each zero), then
    // each row's remaining blocks, each column in four floats.
    std::vector<clo_Octet> myPairs;
    std::vector<size_t> myPairStart; // each pair of rows' first octet, and the end
    // A product's x, each component in all four lanes.
    struct alignas(16) clo_Lanes
    {
        float v[4];
    };
    mutable std::vector<clo_Lanes> myBroadcast;
};

#endif
