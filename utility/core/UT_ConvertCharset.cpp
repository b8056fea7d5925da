/*
 * Converts text between character sets with Glib::convert and reports failure through a bool. The
 * two UTF-8 helpers fix one side of the conversion and hand over to UTconvertCharset, where the
 * exceptions are caught.
 */
#include "UT_ConvertCharset.h"

#include "UT_String.h"

#include <exception>
#include <string>

#include <glibmm/convert.h>
#include <glibmm/error.h>
#include <glibmm/init.h>

namespace
{

// Registers glibmm's error domains once, so that failures arrive as their
// own exception classes rather than with a warning on standard error.
void
initGlib()
{
    static const bool theInit = []() {
        Glib::init();
        return true;
    }();
    (void)theInit;
}

} // namespace

bool
UTconvertCharset(const char *text, const char *fromSet, UT_String &result,
                 const char *toSet)
{
    try
    {
        initGlib();
        const std::string out =
            Glib::convert(text ? text : "", toSet ? toSet : "",
                          fromSet ? fromSet : "");
        // Reached only when the conversion did not throw, which is what keeps result unchanged on
        // failure. The text is copied because out dies with this block.
        result.harden(out.c_str());
        return true;
    }
    catch (const Glib::Error &)
    {
    }
    catch (const Glib::Exception &)
    {
    }
    catch (const std::exception &)
    {
    }
    catch (...)
    {
    }
    return false;
}

bool
UTconvertToUTF8(const char *text, UT_String &result, const char *fromSet)
{
    return UTconvertCharset(text, fromSet, result, "UTF-8");
}

bool
UTconvertFromUTF8(const char *text, UT_String &result, const char *toSet)
{
    return UTconvertCharset(text, "UTF-8", result, toSet);
}
