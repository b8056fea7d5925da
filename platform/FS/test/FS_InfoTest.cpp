// Access questions about a file.

#include "FS_Info.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// Follows one scratch file from creation to removal, so the same path is asked about while present
// and once gone.
TEST(FS_Info, Access)
{
    char name[] = "/tmp/fs-info-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::chmod(name, 0600);
    EXPECT_TRUE(FS_Info(name).exists());
    EXPECT_TRUE(FS_Info(name).hasAccess(FS_Info::READ));
    EXPECT_TRUE(FS_Info(name).hasAccess(FS_Info::READ | FS_Info::WRITE));
    // For the superuser the answer need not follow the permission bits, so this is checked for
    // others only.
    if (::geteuid() != 0)
    {
        EXPECT_FALSE(FS_Info(name).hasAccess(FS_Info::EXECUTE));
    }
    ::unlink(name);
    EXPECT_FALSE(FS_Info(name).exists());
    EXPECT_FALSE(FS_Info(name).hasAccess(FS_Info::READ));
    EXPECT_FALSE(FS_Info("").exists());
}
