/*
 * Expands date formats by looking up the character after each '%' in a function table and calling
 * the function found. Composite directives such as %c call the expander again with a longer
 * format, so data flows through one recursive loop onto a stream. The buffer forms wrap the
 * caller's memory in a small stream buffer and use that same loop. They also reset and return a
 * shared directive count, which nested expansions add to.
 */
#include "UT_Date.h"

#include <cstring>
#include <ostream>
#include <streambuf>

namespace
{

// Directives expanded since the last buffer-form call began.
int theCount = 0;

// Short names come first and full names follow at offset 7; the month table does the same with
// offset 12.
const char *const theDayNames[14] = {
    "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
    "Saturday"};
const char *const theMonthNames[24] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
    "Nov", "Dec", "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
const char *const theAmPm[2] = {"AM", "PM"};

// Declared ahead because composite directives call it while it calls them through the table.
void expand(std::ostream &os, const char *fmt, const struct tm &t);

// A name from a table; fields out of range (an unnormalised tm) give "?".
inline void
putName(std::ostream &os, const char *const *names, int count, int i)
{
    os << ((i >= 0 && i < count) ? names[i] : "?");
}

// An int padded to two places with fill, in the stream's own base.
inline void
putPadded(std::ostream &os, int value, char fill)
{
    // Flags and fill are put back because the stream may be the caller's. The width needs no
    // restoring: it falls back to 0 after the number is written.
    const std::ios_base::fmtflags flags = os.flags();
    const char oldFill = os.fill(fill);
    os.setf(std::ios_base::right, std::ios_base::adjustfield);
    os.width(2);
    os << value;
    os.fill(oldFill);
    os.flags(flags);
}

void cmd_a(std::ostream &os, const struct tm &t) { putName(os, theDayNames, 7, t.tm_wday); }
void cmd_A(std::ostream &os, const struct tm &t) { putName(os, theDayNames + 7, 7, t.tm_wday); }
void cmd_b(std::ostream &os, const struct tm &t) { putName(os, theMonthNames, 12, t.tm_mon); }
void cmd_B(std::ostream &os, const struct tm &t) { putName(os, theMonthNames + 12, 12, t.tm_mon); }
void cmd_c(std::ostream &os, const struct tm &t) { expand(os, "%a %b %e %T %Y", t); }
// tm_year counts from 1900, so 124 means 2024 and gives 20.
void cmd_C(std::ostream &os, const struct tm &t) { putPadded(os, ((t.tm_year + 1900) / 100) % 100, '0'); }
void cmd_d(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_mday, '0'); }
void cmd_D(std::ostream &os, const struct tm &t) { expand(os, "%m/%d/%y", t); }
void cmd_e(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_mday, ' '); }
void cmd_H(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_hour, '0'); }
void cmd_I(std::ostream &os, const struct tm &t)
{
    // Hours 0 and 12 both leave remainder 0 and are shown as 12; hour 13 gives 01.
    const int h = t.tm_hour % 12;
    putPadded(os, h ? h : 12, '0');
}
void cmd_j(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_yday + 1, '0'); }
void cmd_m(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_mon + 1, '0'); }
void cmd_M(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_min, '0'); }
void cmd_n(std::ostream &os, const struct tm &) { os.put('\n'); }
void cmd_p(std::ostream &os, const struct tm &t) { os << theAmPm[(t.tm_hour >= 12) ? 1 : 0]; }
void cmd_r(std::ostream &os, const struct tm &t) { expand(os, "%I:%M:%S %p", t); }
void cmd_R(std::ostream &os, const struct tm &t) { expand(os, "%H:%M", t); }
void cmd_S(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_sec, '0'); }
void cmd_t(std::ostream &os, const struct tm &) { os.put('\t'); }
void cmd_T(std::ostream &os, const struct tm &t) { expand(os, "%H:%M:%S", t); }
// tm_wday has Sunday as 0; here Monday is 1 and Sunday moves to 7.
void cmd_u(std::ostream &os, const struct tm &t) { os << (t.tm_wday == 0 ? 7 : t.tm_wday); }
void cmd_w(std::ostream &os, const struct tm &t) { os << t.tm_wday; }
void cmd_x(std::ostream &os, const struct tm &t) { expand(os, "%m/%d/%y", t); }
void cmd_y(std::ostream &os, const struct tm &t) { putPadded(os, t.tm_year % 100, '0'); }
void cmd_Y(std::ostream &os, const struct tm &t) { os << (t.tm_year + 1900); }
void cmd_Z(std::ostream &os, const struct tm &t)
{
    ::tzset();
    // A negative tm_isdst means unknown and selects the standard-time name, as does a zone without
    // daylight saving.
    const char *name = (::daylight && t.tm_isdst > 0) ? ::tzname[1] : ::tzname[0];
    os << (name ? name : "");
}
void cmd_pct(std::ostream &os, const struct tm &) { os.put('%'); }

typedef void (*utDateFunc)(std::ostream &, const struct tm &);

// Indexed by the directive character. The empty initialiser in the constructor makes slots without
// a directive null, which the expander uses to recognise them.
struct utFuncTable
{
    utDateFunc myFuncs[128];

    constexpr utFuncTable() : myFuncs()
    {
        myFuncs[(unsigned char)'a'] = cmd_a;
        myFuncs[(unsigned char)'A'] = cmd_A;
        myFuncs[(unsigned char)'b'] = cmd_b;
        // 'h' is a second name for 'b', as 'X' is for 'T' further down.
        myFuncs[(unsigned char)'h'] = cmd_b;
        myFuncs[(unsigned char)'B'] = cmd_B;
        myFuncs[(unsigned char)'c'] = cmd_c;
        myFuncs[(unsigned char)'C'] = cmd_C;
        myFuncs[(unsigned char)'d'] = cmd_d;
        myFuncs[(unsigned char)'D'] = cmd_D;
        myFuncs[(unsigned char)'e'] = cmd_e;
        myFuncs[(unsigned char)'H'] = cmd_H;
        myFuncs[(unsigned char)'I'] = cmd_I;
        myFuncs[(unsigned char)'j'] = cmd_j;
        myFuncs[(unsigned char)'m'] = cmd_m;
        myFuncs[(unsigned char)'M'] = cmd_M;
        myFuncs[(unsigned char)'n'] = cmd_n;
        myFuncs[(unsigned char)'p'] = cmd_p;
        myFuncs[(unsigned char)'r'] = cmd_r;
        myFuncs[(unsigned char)'R'] = cmd_R;
        myFuncs[(unsigned char)'S'] = cmd_S;
        myFuncs[(unsigned char)'t'] = cmd_t;
        myFuncs[(unsigned char)'T'] = cmd_T;
        myFuncs[(unsigned char)'X'] = cmd_T;
        myFuncs[(unsigned char)'u'] = cmd_u;
        myFuncs[(unsigned char)'w'] = cmd_w;
        myFuncs[(unsigned char)'x'] = cmd_x;
        myFuncs[(unsigned char)'y'] = cmd_y;
        myFuncs[(unsigned char)'Y'] = cmd_Y;
        myFuncs[(unsigned char)'Z'] = cmd_Z;
        myFuncs[(unsigned char)'%'] = cmd_pct;
    }
};

// Constant-initialised, so formatting works during static initialisation.
constexpr utFuncTable funcTable;

void
expand(std::ostream &os, const char *fmt, const struct tm &t)
{
    const char *p = fmt;
    for (;;)
    {
        // Copy the plain run up to the next '%' in one write.
        const char *pct = ::strchr(p, '%');
        // No '%' is left, so the rest is plain text and this is the loop's exit.
        if (!pct)
        {
            if (*p)
                os.write(p, (std::streamsize)::strlen(p));
            return;
        }
        if (pct > p)
            os.write(p, pct - p);
        // For a '%' at the very end this reads the NUL, whose slot is null; the '%' is then
        // written as text and the next round ends the loop.
        const unsigned char c = (unsigned char)pct[1];
        // Bytes of 128 and above would index past the table, so they count as no directive.
        utDateFunc func = (c < 128) ? funcTable.myFuncs[c] : nullptr;
        if (func)
        {
            func(os, t);
            // Composites count themselves and their parts: "%T" adds 3 for %H, %M and %S and then
            // 1 more, so it returns 4.
            theCount++;
            p = pct + 2;
        }
        else
        {
            // Not a directive: the '%' stays, the next character is read
            // as an ordinary one.
            os.put('%');
            // Moves past the '%' alone, so in "%q%d" the q is copied and the day is still
            // expanded.
            p = pct + 1;
        }
    }
}

// Writes into a caller's buffer of UT_Date::BUFFER_SIZE bytes, dropping
// whatever does not fit before the NUL.
class utDateBuf : public std::streambuf
{
public:
    // The writable area ends one byte early, which reserves room for the NUL however much is
    // written.
    explicit utDateBuf(char *buf) { setp(buf, buf + UT_Date::BUFFER_SIZE - 1); }
    void terminate() { *pptr() = '\0'; }

protected:
    // Reports success for a dropped character so that the stream does not go bad; later directives
    // still run and are counted after the buffer is full.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char *s, std::streamsize n) override
    {
        // Copies what fits but claims the full length, for the same reason as overflow.
        const std::streamsize room = epptr() - pptr();
        const std::streamsize k = n < room ? n : room;
        if (k > 0)
        {
            ::memcpy(pptr(), s, (size_t)k);
            pbump((int)k);
        }
        return n;
    }
};

} // namespace

std::ostream &
UT_Date::dprintf(std::ostream &os, const char *fmt, const struct tm *t)
{
    // A null format or time writes nothing. This also covers localtime_r, which returns null when
    // a time cannot be represented.
    if (fmt && t)
        expand(os, fmt, *t);
    return os;
}

std::ostream &
UT_Date::dprintf(std::ostream &os, const char *fmt, long t)
{
    const time_t clock = (time_t)t;
    // The broken-down time lives in this frame, which is enough because the expansion finishes
    // before the return.
    struct tm local;
    ::tzset(); // localtime_r need not notice a changed TZ by itself
    return dprintf(os, fmt, ::localtime_r(&clock, &local));
}

int
UT_Date::dprintf(char *buf, const char *fmt, const struct tm *t)
{
    // The count is shared state and must restart here. The stream forms do not reset it.
    theCount = 0;
    if (!buf)
        return 0;
    utDateBuf sb(buf);
    std::ostream os(&sb);
    dprintf(os, fmt, t);
    // Runs after the expansion since the NUL goes where writing stopped; with a null format buf
    // becomes an empty text.
    sb.terminate();
    return theCount;
}

int
UT_Date::dprintf(char *buf, const char *fmt, long t)
{
    const time_t clock = (time_t)t;
    struct tm local;
    ::tzset();
    return dprintf(buf, fmt, ::localtime_r(&clock, &local));
}
