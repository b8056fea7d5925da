/*
 * Checks UT_Date's strftime-like formatting against fixed texts, written to a char buffer or to a
 * stream. Most tests build a broken-down time with makeTm, pass it to dprintf, often through
 * format, and compare the text and sometimes the number of directives expanded. The test that
 * starts from a clock value depends on the process-wide TZ, so it runs in a fixture that saves and
 * restores it.
 */
#include "UT_Date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>

namespace
{

// Takes a full year and a month of 1 to 12. 2009-07-01 comes back with tm_wday 3 and tm_yday 181,
// both of which the formatter reads.
struct tm
makeTm(int year, int mon, int mday, int hour, int min, int sec)
{
    struct tm t;
    std::memset(&t, 0, sizeof(t));
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = mday;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = 0;
    // Fills in the weekday and day of the year (UTC, so no zone applies).
    time_t clock = ::timegm(&t);
    ::gmtime_r(&clock, &t);
    return t;
}

// Returning a std::string copies the text out of the local buffer before it goes away.
std::string
format(const char *fmt, const struct tm &t, int *count = nullptr)
{
    char buf[UT_Date::BUFFER_SIZE];
    int n = UT_Date::dprintf(buf, fmt, &t);
    if (count)
        *count = n;
    return buf;
}

// Sets TZ for one test and puts the old value back.
class UT_DateZone : public testing::Test
{
protected:
    // The value is copied because the pointer from getenv may go stale once TZ is set again.
    // myHadTz keeps an unset TZ apart from an empty one.
    void SetUp() override
    {
        const char *tz = std::getenv("TZ");
        myHadTz = tz != nullptr;
        if (tz)
            myOldTz = tz;
    }
    void TearDown() override
    {
        if (myHadTz)
            ::setenv("TZ", myOldTz.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Without tzset the C library could go on using the zone it read earlier.
    void setZone(const char *tz)
    {
        ::setenv("TZ", tz, 1);
        ::tzset();
    }

private:
    bool myHadTz = false;
    std::string myOldTz;
};

} // namespace

TEST(UT_Date, Directives)
{
    const struct tm t = makeTm(2009, 7, 1, 14, 5, 9); // a Wednesday
    struct Case
    {
        const char *fmt;
        const char *out;
    };
    // Unknown directives and a lone % at the end come out as they stand. The \xE9 row does the
    // same with a byte that is negative where char is signed.
    const Case cases[] = {
        {"%a %A", "Wed Wednesday"},
        {"%b %h %B", "Jul Jul July"},
        {"%c", "Wed Jul  1 14:05:09 2009"},
        {"%C", "20"},
        {"%d %e", "01  1"},
        {"%D", "07/01/09"},
        {"%H %I %M %S", "14 02 05 09"},
        {"%j", "182"},
        {"%m", "07"},
        {"a%nb%tc", "a\nb\tc"},
        {"%p", "PM"},
        {"%r", "02:05:09 PM"},
        {"%R", "14:05"},
        {"%T %X", "14:05:09 14:05:09"},
        {"%u %w", "3 3"},
        {"%x", "07/01/09"},
        {"%y %Y", "09 2009"},
        {"100%%", "100%"},
        {"%q%", "%q%"},
        {"%%q", "%q"},
        {"%\xE9x", "%\xE9x"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(c.fmt, t), c.out) << c.fmt;
}

TEST(UT_Date, Counts)
{
    const struct tm t = makeTm(2009, 7, 1, 14, 5, 9);
    int count = -1;
    // The totals fit a composite that counts itself as well as its parts: %T gives 1 + 3, and %Y,
    // %m and %d make it 7. %c gives 1 + 3 + 4 + 1 = 9.
    EXPECT_EQ(format("%Y-%m-%d %T: ", t, &count), "2009-07-01 14:05:09: ");
    EXPECT_EQ(count, 7);
    format("%c", t, &count);
    EXPECT_EQ(count, 9);
    format("%q", t, &count);
    EXPECT_EQ(count, 0);
}

TEST(UT_Date, CalendarEdges)
{
    struct Case
    {
        struct tm t;
        const char *fmt;
        const char *out;
    };
    // %j is padded to two digits here, so 3 January gives "03" where strftime gives "003".
    const Case cases[] = {
        {makeTm(2009, 1, 3, 0, 0, 0), "%j", "03"},
        {makeTm(2009, 12, 10, 0, 0, 0), "%j", "344"},
        {makeTm(2009, 7, 1, 0, 30, 0), "%I %p", "12 AM"},
        {makeTm(2009, 7, 1, 12, 30, 0), "%I %p", "12 PM"},
        {makeTm(2009, 7, 1, 23, 0, 0), "%I %p", "11 PM"},
        {makeTm(2009, 7, 5, 0, 0, 0), "%u %w %a", "7 0 Sun"},
        {makeTm(2009, 7, 6, 0, 0, 0), "%u %w %A", "1 1 Monday"},
        {makeTm(1999, 12, 31, 0, 0, 0), "%C %y %B", "19 99 December"},
        {makeTm(2000, 1, 1, 0, 0, 0), "%C %y %b", "20 00 Jan"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(c.fmt, c.t), c.out) << c.fmt;
}

TEST(UT_Date, UnnormalisedFieldsAreSafe)
{
    struct tm t = makeTm(2009, 7, 1, 14, 5, 9);
    // Changed after makeTm, because timegm would have brought both fields back into range.
    t.tm_wday = 9;
    t.tm_mon = -3;
    EXPECT_EQ(format("%a %A %b %B", t), "? ? ? ?");
}

TEST(UT_Date, BufferIsCut)
{
    const struct tm t = makeTm(2009, 7, 1, 14, 5, 9);
    // 100 x "%Y-" expands to 500 characters, then 100 more plain ones.
    std::string fmt;
    for (int i = 0; i < 100; ++i)
        fmt += "%Y-";
    fmt += std::string(100, 'x');
    // The eight spare '#' bytes show an overrun. The text is cut to 500 + 11 characters, and the
    // closing null is byte 512.
    char buf[UT_Date::BUFFER_SIZE + 8];
    std::memset(buf, '#', sizeof(buf));
    int count = UT_Date::dprintf(buf, fmt.c_str(), &t);
    EXPECT_EQ(count, 100);
    EXPECT_EQ(std::strlen(buf), 511u);
    std::string expect;
    for (int i = 0; i < 100; ++i)
        expect += "2009-";
    expect += std::string(11, 'x');
    EXPECT_EQ(std::string(buf), expect);
    // Nothing is written past the 512 bytes.
    EXPECT_EQ(buf[UT_Date::BUFFER_SIZE], '#');

    // Exactly 511 characters fit whole.
    std::string exact(511, 'y');
    UT_Date::dprintf(buf, exact.c_str(), &t);
    EXPECT_EQ(std::string(buf), exact);
}

TEST(UT_Date, StreamForm)
{
    const struct tm t = makeTm(2009, 7, 1, 14, 5, 9);
    std::ostringstream os;
    os << std::hex;
    // 2009 is 7d9 in hexadecimal. The "|" relies on dprintf returning the stream.
    UT_Date::dprintf(os, "%Y %d", &t) << "|";
    // Numbers follow the stream's base.
    EXPECT_EQ(os.str(), "7d9 01|");

    std::ostringstream left;
    left << std::left;
    left.fill('*');
    // The blank and the zero ignore the stream's own fill and alignment, yet both settings still
    // hold afterwards: 5 in a width of 3 gives "5**".
    UT_Date::dprintf(left, "%e %m", &t);
    left.width(3);
    left << 5;
    EXPECT_EQ(left.str(), " 1 075**");
}

TEST_F(UT_DateZone, LocalTime)
{
    setZone("UTC0");
    const long clock = 1246457109; // 2009-07-01 14:05:09 UTC
    char buf[UT_Date::BUFFER_SIZE];
    EXPECT_EQ(UT_Date::dprintf(buf, "%Y-%m-%d %T: ", clock), 7);
    EXPECT_STREQ(buf, "2009-07-01 14:05:09: ");

    // Five hours behind UTC, four in summer: 14:05 UTC becomes 10:05.
    setZone("XST5XDT,M3.2.0,M11.1.0");
    std::ostringstream os;
    UT_Date::dprintf(os, "%Y-%m-%d %T %Z", clock);
    EXPECT_EQ(os.str(), "2009-07-01 10:05:09 XDT");
    UT_Date::dprintf(buf, "%H %Z", 1230000000L); // December: standard time
    EXPECT_STREQ(buf, "21 XST");
}
