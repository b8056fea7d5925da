#ifndef UT_DATE_H
#define UT_DATE_H

// Date formatting with a small strftime-like language: "%" and a letter
// selects a directive, everything else is copied.  Always English, always
// the local time zone.
//
//   char stamp[UT_Date::BUFFER_SIZE];
//   UT_Date::dprintf(stamp, "%Y-%m-%d %T: ", (long)time(nullptr));
//
// Directives: a A b h B c C d D e H I j m M n p r R S t T u w x X y Y Z %.
// "%" before any other character is written as it is.  Not thread-safe.

#include <ctime>
#include <iosfwd>

class UT_Date
{
public:
    enum { BUFFER_SIZE = 512 };

    // Expands fmt onto os.
    static std::ostream &dprintf(std::ostream &os, const char *fmt,
                                 const struct tm *t);
    static std::ostream &dprintf(std::ostream &os, const char *fmt, long t);

    // Expands fmt into buf (BUFFER_SIZE bytes), cut to fit with its NUL.
    // Returns the number of directives expanded.
    static int dprintf(char *buf, const char *fmt, const struct tm *t);
    static int dprintf(char *buf, const char *fmt, long t);
};

#endif
