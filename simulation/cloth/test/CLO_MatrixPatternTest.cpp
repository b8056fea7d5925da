// The shared sparsity pattern: building, comparing, its saved form in
// both modes, the loader's checks, and the matrix pool.

#include "CloTest.h"

#include "CLO_Matrix.h"
#include "CLO_MatrixPattern.h"
#include "CLO_MatrixPool.h"
#include "UT_IStream.h"
#include "UT_TaintCPIO.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Counting b down from 3 puts the high byte first, so 258 gives the bytes 0 0 1 2. The cast to
// unsigned keeps the shift well defined for the negative counts used below; -1 gives four 0xff
// bytes.
std::string
bigEndian(const std::vector<int> &v)
{
    std::string s;
    for (int x : v)
        for (int b = 3; b >= 0; --b)
            s += (char)(((unsigned)x >> (8 * b)) & 0xff);
    return s;
}

std::string
packetOf(const SIM_Data &d)
{
    std::ostringstream os;
    d.save(os);
    return os.str();
}

// Loads only if the packet opens and its name equals the data type of d. The buffer test comes
// first so that a missing name is not compared. The packet is closed on both paths.
bool
loadPacket(SIM_Data &d, const std::string &bytes)
{
    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO cpio;
    UT_String name;
    bool ok = false;
    if (cpio.open(is, name) == 0 && name.buffer() && d.getDataType() == name)
        ok = d.load(is);
    cpio.close(is);
    return ok;
}

// Copies the columns in stored order, so comparing two results also compares the order within each
// row.
std::vector<std::vector<int>>
rowsOf(const CLO_MatrixPattern &p)
{
    std::vector<std::vector<int>> r;
    for (int i = 0; i < p.getNumRows(); ++i)
        r.emplace_back(p(i).array(), p(i).array() + p(i).entries());
    return r;
}

class CloPatternTest : public CloTest
{
protected:
    // The three-point pattern 0-1 of the saved-form example.
    CLO_MatrixPattern *example()
    {
        // The diagonal goes in first, which puts i at the front of row i. The entries are then
        // appended, giving {0,1}, {1,0} and {2}.
        CLO_MatrixPattern *p = makePattern();
        p->initDiagonal(3, 3);
        p->addEntry(0, 1);
        p->addEntry(1, 0);
        p->createPool();
        return p;
    }
};
} // namespace

TEST_F(CloPatternTest, BuildingAndComparing)
{
    CLO_MatrixPattern *p = example();
    EXPECT_EQ(rowsOf(*p), (std::vector<std::vector<int>>{{0, 1}, {1, 0}, {2}}));
    // A repeated entry is ignored, so row 0 keeps two columns.
    p->addEntry(0, 1);
    EXPECT_EQ(p->operator()(0).entries(), 2u);

    CLO_MatrixPattern *q = example();
    EXPECT_TRUE(*p == *q);
    CLO_MatrixPattern *other = makePattern();
    other->initDiagonal(3, 3);
    other->addEntry(0, 1);
    other->addEntry(1, 0);
    other->addEntry(0, 2);
    // q has a pool and other never creates one, yet they compare equal: only the pattern counts,
    // not the pool.
    q->addEntry(0, 2);
    EXPECT_TRUE(*other == *q);
    // Same columns, another order.
    CLO_MatrixPattern *swapped = makePattern();
    swapped->initDiagonal(3, 3);
    // Row 0 becomes {0,2,1} here and is {0,1,2} in q.
    swapped->addEntry(0, 2);
    swapped->addEntry(0, 1);
    swapped->addEntry(1, 0);
    EXPECT_FALSE(*swapped == *q);

    CLO_MatrixPattern *tall = makePattern();
    // With four rows and two columns, only rows 0 and 1 have a diagonal column; rows 2 and 3 stay
    // empty.
    tall->initDiagonal(4, 2);
    EXPECT_EQ(rowsOf(*tall), (std::vector<std::vector<int>>{{0}, {1}, {}, {}}));
}

TEST_F(CloPatternTest, SavedFormAndRoundTrips)
{
    CLO_MatrixPattern *p = example();
    const std::string packet = packetOf(*p);
    // Row count, column count, then each row as its length and columns: 2 0 1, 2 1 0, 1 2. Only
    // the end of the packet is compared, because the packet's own header precedes these numbers.
    const std::string tail = bigEndian({3, 3, 2, 0, 1, 2, 1, 0, 1, 2});
    ASSERT_GE(packet.size(), tail.size());
    EXPECT_EQ(packet.substr(packet.size() - tail.size()), tail);

    CLO_MatrixPattern *q = makePattern();
    ASSERT_TRUE(loadPacket(*q, packet));
    EXPECT_TRUE(*q == *p);
    EXPECT_EQ(packetOf(*q), packet);
    // The loaded pattern has its own pool.
    EXPECT_EQ(q->getPool().getPattern(), q);

    // Text form.
    std::ostringstream text;
    // The text form holds the same numbers as the binary tail, with the two counts on the first
    // line and one line for each row.
    p->savePattern(text, false);
    EXPECT_EQ(text.str(), "3 3\n2 0 1\n2 1 0\n1 2\n");
    CLO_MatrixPattern *t = makePattern();
    const std::string saved = text.str();
    // loadPattern takes no mode argument; the stream's own mode tells it to expect text.
    UT_IStream is(saved.data(), (int64)saved.size(), UT_ISTREAM_ASCII);
    ASSERT_TRUE(t->loadPattern(is));
    EXPECT_TRUE(*t == *p);
    std::ostringstream again;
    t->savePattern(again, false);
    EXPECT_EQ(again.str(), saved);
}

TEST_F(CloPatternTest, LoaderRejectsMalformedInputAndKeepsThePattern)
{
    struct Case
    {
        const char *what;
        // Same layout as the saved form. For example {2, 2, 2, 0, 2, 1, 1} gives row 0 the columns
        // 0 and 2, but two columns allow only 0 and 1.
        std::vector<int> ints;
    } const cases[] = {
        {"truncated row", {3, 3, 2, 0, 1, 2, 1}},
        {"negative row count", {-1, 3}},
        {"negative column count", {1, -3, 1, 0}},
        {"row count beyond the bytes", {1000000000, 1000000000, 1, 0}},
        {"column count beyond the bytes", {2, 2, 1000000000, 0, 1}},
        {"more columns than the pattern has", {1, 1, 2, 0, 0}},
        {"column out of range", {2, 2, 2, 0, 2, 1, 1}},
        {"negative column", {2, 2, 2, 0, -1, 1, 1}},
        {"column listed twice", {3, 3, 3, 0, 1, 1, 1, 1, 1, 2}},
        {"square row without its diagonal first", {2, 2, 2, 1, 0, 1, 1}},
        {"empty square row", {2, 2, 1, 0, 0}},
    };
    // All cases load into this one pattern, so a failed load that altered it would show in the
    // checks after that case.
    CLO_MatrixPattern *p = example();
    const auto before = rowsOf(*p);
    for (const Case &c : cases)
    {
        const std::string bin = bigEndian(c.ints);
        UT_IStream is(bin.data(), (int64)bin.size(), UT_ISTREAM_BINARY);
        EXPECT_FALSE(p->loadPattern(is)) << c.what;
        std::string txt;
        for (int x : c.ints)
            txt += std::to_string(x) + " ";
        UT_IStream ts(txt.data(), (int64)txt.size(), UT_ISTREAM_ASCII);
        EXPECT_FALSE(p->loadPattern(ts)) << c.what << " (text)";
        EXPECT_EQ(rowsOf(*p), before) << c.what;
        // The rows alone would not reveal a changed column count, so it is checked separately.
        EXPECT_EQ(p->getNumColumns(), 3) << c.what;
    }
    // A non-square pattern's rows need not hold a diagonal.
    const std::string tall = bigEndian({3, 1, 1, 0, 0, 1, 0});
    // Three rows and one column: row 0 is {0}, row 1 has length 0 and row 2 is {0}. The empty row
    // is accepted here, while a square pattern refuses it.
    UT_IStream is(tall.data(), (int64)tall.size(), UT_ISTREAM_BINARY);
    EXPECT_TRUE(p->loadPattern(is));
    EXPECT_EQ(rowsOf(*p), (std::vector<std::vector<int>>{{0}, {}, {0}}));
}

TEST_F(CloPatternTest, PoolRecyclesMatricesOfItsPattern)
{
    CLO_MatrixPattern *p = example();
    // This reference is used again after p is re-initialised below, so the pool object must stay
    // in place inside the pattern.
    CLO_MatrixPool &pool = p->getPool();
    CLO_Matrix *a = pool.request();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rows(), 3);
    // Row 1 is stored as {1,0}, so its second slot holds column 0.
    EXPECT_EQ(a->row(1).getColumn(1), 0);
    EXPECT_EQ(pool.getNumOutstanding(), 1);
    pool.release(a);
    EXPECT_EQ(pool.getNumOutstanding(), 0);
    // The same pointer comes back, which shows reuse rather than a new allocation. From here a is
    // outstanding again.
    EXPECT_EQ(pool.request(), a);

    // A matrix of another pattern is not taken back (it is freed).
    CLO_MatrixPattern *q = example();
    CLO_Matrix *foreign = q->getPool().request();
    pool.release(foreign);
    // The one outstanding matrix is still a; the foreign one changes neither count.
    EXPECT_EQ(pool.getNumOutstanding(), 1);
    EXPECT_EQ(pool.getNumFree(), 0);
    // Returning a makes it idle, so the re-initialisation below has a matrix to free. The pointer
    // must not be used after that.
    pool.release(a);

    // A pool without a pattern has no shape to build a matrix from, so a request gives null.
    CLO_MatrixPool empty;
    EXPECT_EQ(empty.request(), nullptr);

    // A copy gets its own pool; re-initialising frees the idle matrices.
    CLO_MatrixPattern *copy = makePattern();
    copy->makeEqual(p, SIM_SUBDATA_CLEAR_AND_SHARE);
    EXPECT_EQ(copy->getPool().getPattern(), copy);
    EXPECT_TRUE(*copy == *p);
    p->initialize(SIM_SUBDATA_CLEAR_AND_SHARE);
    EXPECT_EQ(pool.request(), nullptr);
    EXPECT_EQ(pool.getNumFree(), 0);
}
