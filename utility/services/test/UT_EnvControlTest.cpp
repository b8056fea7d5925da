/*
 * Checks the table that maps numbered slots to environment variables and holds their parsed int,
 * float and string values. Most tests change variables through a UT_EnvScope, call apply to reload
 * the table, and then read the slots; without a reload the table keeps its earlier values. What
 * happens on first use, such as building the table or computing defaults, can be seen only once
 * per process, so those tests run their statements in a fresh copy of the binary. The environment
 * and the table are shared by the whole process, so the scopes put the old values back.
 */
#include "UT_EnvControl.h"

#include "UT_EnvScope.h"
#include "UT_SymbolTable.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Makes a null string printable and comparable, since building a std::string from a null pointer
// is undefined.
std::string
str(const char *s)
{
    return s ? s : "(null)";
}

} // namespace

TEST(UT_EnvControlTest, EverySlotHasOneRowAndConstructionReportsNothing)
{
    // One set serves all three loops, so a name used by both an int and a string slot is caught as
    // well as a repeat within one table.
    std::set<std::string> names;
    for (int i = 0; i < ENV_MAX_INT_CONTROLS; ++i)
    {
        const char *n = UT_EnvControl::getIntVar((UT_IntControl)i);
        ASSERT_NE(n, nullptr) << "int slot " << i;
        EXPECT_TRUE(names.insert(n).second) << n;
    }
    for (int i = 0; i < ENV_MAX_FLT_CONTROLS; ++i)
    {
        const char *n = UT_EnvControl::getFloatVar((UT_FltControl)i);
        ASSERT_NE(n, nullptr) << "float slot " << i;
        EXPECT_TRUE(names.insert(n).second) << n;
    }
    for (int i = 0; i < ENV_MAX_STR_CONTROLS; ++i)
    {
        const char *n = UT_EnvControl::getStringVar((UT_StrControl)i);
        ASSERT_NE(n, nullptr) << "string slot " << i;
        EXPECT_TRUE(names.insert(n).second) << n;
    }
    // Int rows past the listed tables: the command reply limit, the
    // simulation's sub-step cap and field bounds, the compiler's token cap,
    // ostik's line limit and the sound manager's null sink.
    EXPECT_EQ(names.size(), 91u + 43u + 11u + 96u);
    // One past the last slot and one before the first: both give null instead of reading outside
    // the table.
    EXPECT_EQ(UT_EnvControl::getIntVar((UT_IntControl)ENV_MAX_INT_CONTROLS),
              nullptr);
    EXPECT_EQ(UT_EnvControl::getStringVar((UT_StrControl)-1), nullptr);

    // A table that left a slot unfilled would be reported here.
    UT_EnvScope env;
    // Building a table can write computed defaults back into the environment, so these four
    // variables are saved first. keep leaves their values as they are.
    for (const char *n : {"USER", "HOME", "CORVANE_TEMP_DIR",
                          "CORVANE_DESKTOP_DIR"})
        env.keep(n);
    ::testing::internal::CaptureStderr();
    {
        // The inner block destroys the table before the captured output is read, so anything
        // printed by its destructor would count too.
        UT_EnvControl table;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Runs in a fresh process because an earlier test may already have built the settings here, which
// would hide the recursion. The symbol table is used first and the settings after it; the second
// port value then checks that a reload still works.
TEST(UT_EnvControlTest, FirstUseFromTheFirstLock)
{
    // The settings use a symbol table, whose allocator makes a lock: the
    // first use of either must not recurse into the other.
    UT_RUN_IN_FRESH_PROCESS({
        ::setenv("CORVANE_SOCKET_PORT", "777", 1);
        UT_SymbolTable table;
        table.addSymbol("x", UT_Thing());
        EXPECT_TRUE(table.findSymbol("x", nullptr));
        EXPECT_EQ(UT_EnvControl::getInt(ENV_CORVANE_SOCKET_PORT), 777);
        ::setenv("CORVANE_SOCKET_PORT", "778", 1);
        UT_EnvControl::varChanged("CORVANE_SOCKET_PORT");
        EXPECT_EQ(UT_EnvControl::getInt(ENV_CORVANE_SOCKET_PORT), 778);
    });
}

TEST(UT_EnvControlTest, FirstUseFromManyThreadsSeesTheFinishedTable)
{
    // A thread that arrives while another builds the table waits for it
    // instead of reading slots that are still zero.
    UT_RUN_IN_FRESH_PROCESS({
        ::setenv("CORVANE_SOCKET_PORT", "777", 1);
        std::atomic<bool> go{false};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                // The threads spin until go is set, so that their first calls to getInt fall close
                // together. Started one by one without this gate, the first could finish the table
                // before the others arrive.
                while (!go.load())
                    std::this_thread::yield();
                // A slot read too early would give 0, and one that missed the environment would
                // give the default 560. Mismatches are counted in an atomic and checked after the
                // joins.
                if (UT_EnvControl::getInt(ENV_CORVANE_SOCKET_PORT) != 777)
                    ++wrong;
            });
        go = true;
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0);
    });
}

TEST(UT_EnvControlTest, NamesAndOlderNames)
{
    EXPECT_STREQ(UT_EnvControl::getIntVar(ENV_CORVANE_SOCKET_PORT),
                 "CORVANE_SOCKET_PORT");
    // Null means that the setting has no older name, which callers must allow for before using the
    // result as a string.
    EXPECT_EQ(UT_EnvControl::getOldIntVar(ENV_CORVANE_SOCKET_PORT), nullptr);
    EXPECT_STREQ(UT_EnvControl::getIntVar(ENV_CORVANE_COREDUMP),
                 "CORVANE_COREDUMP");
    EXPECT_STREQ(UT_EnvControl::getOldIntVar(ENV_CORVANE_COREDUMP),
                 "CORVANE_CORE_DUMP");
    EXPECT_STREQ(UT_EnvControl::getOldIntVar(ENV_CORVANE_INTERRUPT_THRESH),
                 "UT_INTERRUPT_THRESH");
    EXPECT_STREQ(UT_EnvControl::getFloatVar(ENV_CORVANE_CINEON_FILM_GAMMA),
                 "CORVANE_CINEON_FILM_GAMMA");
    EXPECT_STREQ(UT_EnvControl::getOldFloatVar(ENV_CORVANE_CINEON_FILM_GAMMA),
                 "CINEON_FILM_GAMMA");
    EXPECT_EQ(UT_EnvControl::getOldFloatVar(ENV_CORVANE_LOD), nullptr);
    EXPECT_STREQ(UT_EnvControl::getStringVar(ENV_CORVANE_RI_SHADERPATH),
                 "CORVANE_RI_SHADERPATH");
    EXPECT_STREQ(UT_EnvControl::getOldStringVar(ENV_CORVANE_RI_SHADERPATH),
                 "RMAN_SHADERPATH");
    // A variable name need not start with CORVANE_, so it can't be derived from a common prefix.
    EXPECT_STREQ(UT_EnvControl::getIntVar(ENV_FPS), "FPS");
}

// The older names are only reported by the getOld functions. With the current names unset, the
// values 1 and 77 under the older ones are ignored and the defaults 0 and 2 come back.
TEST(UT_EnvControlTest, OlderNamesAreNotRead)
{
    UT_EnvScope env;
    env.set("CORVANE_COREDUMP", nullptr);
    env.set("CORVANE_CORE_DUMP", "1");
    env.set("UT_INTERRUPT_THRESH", "77");
    env.set("CORVANE_INTERRUPT_THRESH", nullptr);
    env.apply();
    EXPECT_EQ(UT_EnvControl::getInt(ENV_CORVANE_COREDUMP), 0);
    EXPECT_EQ(UT_EnvControl::getInt(ENV_CORVANE_INTERRUPT_THRESH), 2);
}

TEST(UT_EnvControlTest, Toggles)
{
    struct Case
    {
        UT_IntControl slot;
        const char *value; // null: unset
        int expected;
    };
    // The value is compared as text, not parsed as a number. A toggle that is on by default stays
    // on for "1" alone among these rows, so "10" and the empty string turn it off. One that is off
    // by default stays off for "0", so "00" and the empty string turn it on. Unset and empty
    // therefore differ.
    const Case cases[] = {
        // Default on.
        {ENV_CORVANE_INTERACTIVE_ASSERTS, nullptr, 1},
        {ENV_CORVANE_INTERACTIVE_ASSERTS, "yes", 0},
        {ENV_CORVANE_INTERACTIVE_ASSERTS, "0", 0},
        {ENV_CORVANE_INTERACTIVE_ASSERTS, "1", 1},
        {ENV_CORVANE_INTERACTIVE_ASSERTS, "", 0},
        {ENV_CORVANE_INTERACTIVE_ASSERTS, "10", 0},
        {ENV_CORVANE_OGL_FAST_ORDER2, nullptr, 1},
        // Default off.
        {ENV_CORVANE_COREDUMP, nullptr, 0},
        {ENV_CORVANE_COREDUMP, "yes", 1},
        {ENV_CORVANE_COREDUMP, "0", 0},
        {ENV_CORVANE_COREDUMP, "1", 1},
        {ENV_CORVANE_COREDUMP, "00", 1},
        {ENV_CORVANE_INTERNAL_IGNORE_SIGNALS, "", 1},
        {ENV_CORVANE_WINDOW_CONSOLE, nullptr, 0},
    };
    for (const Case &c : cases)
    {
        const char *name = UT_EnvControl::getIntVar(c.slot);
        SCOPED_TRACE(std::string(name) + "=" + str(c.value));
        // The scope lives for one row, so its destructor restores the variable and reloads the
        // table before the next row starts.
        UT_EnvScope env;
        env.set(name, c.value);
        env.apply();
        EXPECT_EQ(UT_EnvControl::getInt(c.slot), c.expected);
    }
}

TEST(UT_EnvControlTest, IntegersClampAndMalformedReadLeadingNumber)
{
    struct Case
    {
        UT_IntControl slot;
        const char *value;
        int expected;
    };
    // The port is held to 1..32767. 4294967857 is 2^32 + 561, so a conversion that wrapped to 32
    // bits would give the plausible port 561; the expected 32767 shows that it saturates first.
    // "0x20" stops at the x and reads 0, which clamps to 1. An unset variable skips the clamp,
    // which lets a default of -1 lie outside the range and mean something no set value can.
    const Case cases[] = {
        {ENV_CORVANE_SOCKET_PORT, nullptr, 560},
        {ENV_CORVANE_SOCKET_PORT, "0", 1},
        {ENV_CORVANE_SOCKET_PORT, "40000", 32767},
        {ENV_CORVANE_SOCKET_PORT, "1234", 1234},
        {ENV_CORVANE_SOCKET_PORT, " +42 ", 42},
        {ENV_CORVANE_SOCKET_PORT, "-3", 1},
        // Overflow saturates and clamps instead of wrapping.
        {ENV_CORVANE_SOCKET_PORT, "99999999999999999999999", 32767},
        {ENV_CORVANE_SOCKET_PORT, "-99999999999999999999999", 1},
        {ENV_CORVANE_SOCKET_PORT, "4294967857", 32767},
        // The leading number counts; no number reads 0, then clamped.
        {ENV_CORVANE_SOCKET_PORT, "abc", 1},
        {ENV_CORVANE_SOCKET_PORT, "", 1},
        {ENV_CORVANE_SOCKET_PORT, "12abc", 12},
        {ENV_CORVANE_SOCKET_PORT, "0x20", 1},
        {ENV_CORVANE_SOCKET_PORT, "-", 1},
        {ENV_CORVANE_MAXTHREADS, "abc", 0},
        {ENV_CORVANE_CONSOLE_LINES, "100 lines", 100},
        {ENV_CORVANE_MAXTHREADS, "-5", -1},
        {ENV_CORVANE_MAXTHREADS, "8", 8},
        {ENV_CORVANE_IRIX_OSTRSTREAM_MAX_SIZE, "2147483647", 1073741824},
        // Defaults outside the range are not clamped.
        {ENV_CORVANE_RMAN_CURVE_STEP, nullptr, -1},
        {ENV_CORVANE_RMAN_CURVE_STEP, "0", 1},
        {ENV_CORVANE_UI_QUEUE_SIZE, nullptr, -1},
        {ENV_FPS, nullptr, -1},
        {ENV_FPS, "24", 24},
        {ENV_CORVANE_ERRORLOG_LEVEL, "9", 6},
    };
    for (const Case &c : cases)
    {
        const char *name = UT_EnvControl::getIntVar(c.slot);
        // Names the variable and value in a failure message, since the rows share one EXPECT_EQ.
        SCOPED_TRACE(std::string(name) + "=" + str(c.value));
        UT_EnvScope env;
        env.set(name, c.value);
        env.apply();
        EXPECT_EQ(UT_EnvControl::getInt(c.slot), c.expected);
    }
}

TEST(UT_EnvControlTest, FloatsClampAndMalformedReadLeadingNumber)
{
    struct Case
    {
        UT_FltControl slot;
        const char *value;
        fpreal32 expected;
    };
    // The exponent is held to -20..-0.1, so its upper bound is the one nearest zero: "0" and "abc"
    // both end at -0.1. 1e400 overflows to the upper bound as well. A NaN compares false with both
    // bounds and could slip through a plain clamp, which is why it has a row of its own.
    const Case cases[] = {
        {ENV_CORVANE_GAUSS_EXP, nullptr, -3.0f},
        {ENV_CORVANE_GAUSS_EXP, "0", -0.1f},
        {ENV_CORVANE_GAUSS_EXP, "-30", -20.0f},
        {ENV_CORVANE_GAUSS_EXP, "-2.5", -2.5f},
        {ENV_CORVANE_GAUSS_EXP, "1e400", -0.1f},
        {ENV_CORVANE_GAUSS_EXP, "-inf", -20.0f},
        // "nan" counts as no number: 0, clamped.
        {ENV_CORVANE_GAUSS_EXP, "nan", -0.1f},
        {ENV_CORVANE_GAUSS_EXP, "abc", -0.1f},
        {ENV_CORVANE_GAUSS_EXP, "-1.5x", -1.5f},
        {ENV_CORVANE_MITCHELL_B, "abc", 0.0f},
        {ENV_CORVANE_MITCHELL_B, nullptr, 0.333333f},
        {ENV_CORVANE_LOD, "1e30", 1e17f},
        {ENV_CORVANE_LOD, "0", 1e-17f},
        // Defaults outside the range are not clamped.
        {ENV_CORVANE_WF_GAMMA, nullptr, -1.0f},
        {ENV_CORVANE_CHECK_XFORM, "0.05", 0.05f},
    };
    for (const Case &c : cases)
    {
        const char *name = UT_EnvControl::getFloatVar(c.slot);
        SCOPED_TRACE(std::string(name) + "=" + str(c.value));
        UT_EnvScope env;
        env.set(name, c.value);
        env.apply();
        // Compares for the exact same float, with no tolerance, so a bound or default that is
        // rounded differently fails here.
        EXPECT_EQ(UT_EnvControl::getFloat(c.slot), c.expected);
    }
}

TEST(UT_EnvControlTest, StringsDefaultsAndBackslashes)
{
    UT_EnvScope env;
    env.set("CORVANE_SPLASH_MESSAGE", nullptr);
    env.set("CORVANE_FILE_VIEWER", nullptr);
    env.set("CORVANE_COPY_SUFFIX", nullptr);
    env.set("CORVANE_VRML_CONVERT2", nullptr);
    env.set("CORVANE_BACKUP_FILENAME", nullptr);
    env.set("CORVANE_OS", nullptr);
    // In the C literal each pair of backslashes is one character, so the variable holds single
    // ones.
    env.set("JOB", "C:\\proj\\shot 1\\");
    env.set("CSITE", "/site/plain");
    env.apply();

    // A string setting can default to null or to an empty string, and callers have to tell the two
    // apart.
    EXPECT_EQ(UT_EnvControl::getString(ENV_CORVANE_SPLASH_MESSAGE), nullptr);
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_FILE_VIEWER), "gazer");
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_COPY_SUFFIX), "");
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_VRML_CONVERT2),
                 "/usr/sbin/ivToVRML -t | /usr/sbin/vrml1ToVrml2");
    // The dollar names come back unexpanded; this getter leaves them in the text.
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_BACKUP_FILENAME),
                 "$BASENAME_bak$N");
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_OS), "Linux");

    EXPECT_STREQ(UT_EnvControl::getString(ENV_JOB), "C:/proj/shot 1/");
    // The form with forward slashes is also written back to the environment, so code that calls
    // getenv directly sees the same path as the table.
    EXPECT_STREQ(::getenv("JOB"), "C:/proj/shot 1/");
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CSITE), "/site/plain");
}

TEST(UT_EnvControlTest, SetStringVarAndVarChanged)
{
    UT_EnvScope env;
    // Setting both variables through the scope records their old values, so the direct setenv and
    // setStringVar calls below are undone at the end as well.
    env.set("CORVANE_SOCKET_PORT", nullptr);
    env.set("CORVANE_UI_PATH", nullptr);
    env.apply();
    ASSERT_EQ(UT_EnvControl::getInt(ENV_CORVANE_SOCKET_PORT), 560);

    // A name outside the tables reloads nothing.
    ::setenv("CORVANE_SOCKET_PORT", "1234", 1);
    // The reload depends on the name passed, not on what changed: an unknown or null name leaves
    // the port at 560 although the environment already says 1234.
    UT_EnvControl::varChanged("NOT_A_CORVANE_SETTING");
    UT_EnvControl::varChanged(nullptr);
    EXPECT_EQ(UT_EnvControl::getInt(ENV_CORVANE_SOCKET_PORT), 560);
    // Any name of the tables reloads everything.
    UT_EnvControl::varChanged("CORVANE_GAUSS_EXP");
    EXPECT_EQ(UT_EnvControl::getInt(ENV_CORVANE_SOCKET_PORT), 1234);

    // Updates the table and the environment together, so no varChanged is needed before reading
    // the slot.
    UT_EnvControl::setStringVar(ENV_CORVANE_UI_PATH, "/ui/one");
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_UI_PATH), "/ui/one");
    EXPECT_STREQ(::getenv("CORVANE_UI_PATH"), "/ui/one");
    // The value survives a reload because it went into the environment.
    UT_EnvControl::varChanged("HOME");
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_UI_PATH), "/ui/one");

    // Null removes the variable instead of storing an empty value, and the slot reads null again.
    UT_EnvControl::setStringVar(ENV_CORVANE_UI_PATH, nullptr);
    EXPECT_EQ(UT_EnvControl::getString(ENV_CORVANE_UI_PATH), nullptr);
    EXPECT_EQ(::getenv("CORVANE_UI_PATH"), nullptr);

    // A slot without a row does nothing.
    UT_EnvControl::setStringVar((UT_StrControl)ENV_MAX_STR_CONTROLS, "x");
}

TEST(UT_EnvControlTest, PasswordIsMaskedForDisplay)
{
    UT_EnvScope env;
    env.set("CORVANE_ABEKAS_LOGPASSWD", "hunter2");
    env.set("CORVANE_ABEKAS_LOGNAME", "operator");
    env.apply();
    EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_ABEKAS_LOGPASSWD),
                 "hunter2");
    // The mask has eight stars for a password of seven characters, so it does not give away the
    // length. getString still returns the real text, so output meant for people has to use
    // getDisplayString.
    EXPECT_STREQ(UT_EnvControl::getDisplayString(ENV_CORVANE_ABEKAS_LOGPASSWD),
                 "********");
    EXPECT_STREQ(UT_EnvControl::getDisplayString(ENV_CORVANE_ABEKAS_LOGNAME),
                 "operator");

    env.set("CORVANE_ABEKAS_LOGPASSWD", nullptr);
    env.apply();
    // An unset password stays null and is not masked, so a display can still show that none is
    // given.
    EXPECT_EQ(UT_EnvControl::getDisplayString(ENV_CORVANE_ABEKAS_LOGPASSWD),
              nullptr);
}

TEST(UT_EnvControlTest, ComputedHomeFromTempDirOncePerProcess)
{
    // The variables must be set before the first getString, which builds the table. HOME takes the
    // temporary directory without its trailing slash. The desktop path is expanded while HOME is
    // still unset, so its prefix is empty and "/Desktop" remains. After the second change HOME
    // keeps its first computed value, even though a reload took place.
    UT_RUN_IN_FRESH_PROCESS({
        ::unsetenv("HOME");
        ::unsetenv("CORVANE_DESKTOP_DIR");
        ::setenv("CORVANE_TEMP_DIR", "/var/scratch/", 1);
        EXPECT_STREQ(UT_EnvControl::getString(ENV_HOME), "/var/scratch");
        EXPECT_STREQ(::getenv("HOME"), "/var/scratch");
        // The variable itself is read as it is.
        EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_TEMP_DIR),
                     "/var/scratch/");
        // Expanded before HOME was written back.
        EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_DESKTOP_DIR),
                     "/Desktop");
        EXPECT_STREQ(::getenv("CORVANE_DESKTOP_DIR"), "/Desktop");

        // The computed defaults are never recomputed.
        ::unsetenv("HOME");
        ::setenv("CORVANE_TEMP_DIR", "/elsewhere", 1);
        UT_EnvControl::varChanged("HOME");
        EXPECT_STREQ(UT_EnvControl::getString(ENV_HOME), "/var/scratch");
    });
}

TEST(UT_EnvControlTest, ComputedDefaultsOfUserTempAndDesktop)
{
    // Repeats the lookup by effective user id, with "nobody" when there is no entry and blanks
    // turned into underscores, so the test holds for whichever account runs it. Changes made here
    // stay in the child process, so no scope is needed.
    UT_RUN_IN_FRESH_PROCESS({
        ::setenv("HOME", "/home/someone", 1);
        ::unsetenv("USER");
        ::unsetenv("CORVANE_TEMP_DIR");
        ::unsetenv("CORVANE_DESKTOP_DIR");
        std::string user = "nobody";
        if (const struct passwd *pw = ::getpwuid(::geteuid()))
            user = pw->pw_name;
        for (char &ch : user)
            if (ch == ' ')
                ch = '_';
        EXPECT_EQ(str(UT_EnvControl::getString(ENV_USER)), user);
        EXPECT_EQ(str(::getenv("USER")), user);
        EXPECT_STREQ(UT_EnvControl::getString(ENV_HOME), "/home/someone");
        EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_TEMP_DIR), "/tmp");
        EXPECT_STREQ(::getenv("CORVANE_TEMP_DIR"), "/tmp");
        EXPECT_STREQ(UT_EnvControl::getString(ENV_CORVANE_DESKTOP_DIR),
                     "/home/someone/Desktop");
    });
}
