#include "SimTestTypes.h"

#include "SIM_EmptyData.h"
#include "SIM_Options.h"
#include "UT_OStrStream.h"
#include "UT_TaintCPIO.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

class SIM_DataFileTest : public SimFrameworkTest
{
protected:
    std::string path(const char *name)
    {
        return ::testing::TempDir() + "simfile_" + std::to_string(::getpid()) + "_" + name;
    }

    // A data file around the given packet: the type name, then one gzip
    // member with the little-endian length and the packet bytes.
    std::string dataFile(const char *type, const std::string &packet)
    {
        const std::string raw = path("packet.raw");
        {
            std::ofstream out(raw, std::ios::binary);
            const uint32 len = (uint32)packet.size();
            for (int b = 0; b < 4; ++b)
                out.put((char)((len >> (8 * b)) & 0xff));
            out << packet;
        }
        EXPECT_EQ(std::system(("gzip -c -n '" + raw + "' > '" + raw + ".gz'").c_str()), 0);
        std::ifstream in(raw + ".gz", std::ios::binary);
        std::stringstream gz;
        gz << in.rdbuf();
        std::remove(raw.c_str());
        std::remove((raw + ".gz").c_str());

        const size_t n = std::char_traits<char>::length(type);
        std::string file;
        file += (char)((n >> 8) & 0xff);
        file += (char)(n & 0xff);
        file += type;
        return file + gz.str();
    }

    // A simplified packet of the type whose option packet has the given name.
    std::string packet(SIM_Data *writer, const char *type, const char *optname)
    {
        UT_OStrStream os;
        {
            UT_TaintCPIO cpio;
            cpio.open(os, type, 0);
            SIM_Options opts;
            opts.setOptionI("value", 42);
            writer->saveOptionPacket(os, optname, &opts);
            cpio.close(os);
        }
        std::string s(os.str(), (size_t)os.pcount());
        os.freeze(false);
        return s;
    }
};

TEST_F(SIM_DataFileTest, LoadReportsWhatTheItemRead)
{
    SIM_EmptyData *target = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    struct Case
    {
        const char *optname;
        bool loads;
    } cases[] = {
        {"SIM_Options", true},
        // The entry opens with the right type, but the item's own part
        // is not there: that is a failed load, and the item stays as it was.
        {"SIM_Data", false},
        {"Wrong", false},
    };
    for (const Case &c : cases)
    {
        target->getData().clear();
        target->getData().setOptionS("keep", "me");
        const std::string f = path("case.simdata");
        {
            std::ofstream out(f, std::ios::binary);
            out << dataFile("SIM_EmptyData", packet(target, "SIM_EmptyData", c.optname));
        }
        EXPECT_EQ(target->loadFromFile(f.c_str()), c.loads) << c.optname;
        if (c.loads)
        {
            EXPECT_EQ(target->getData().getOptionI("value"), 42);
            EXPECT_FALSE(target->getData().hasOption("keep"));
        }
        else
        {
            EXPECT_TRUE(target->getData().hasOption("keep")) << c.optname;
            EXPECT_FALSE(target->getData().hasOption("value")) << c.optname;
        }
        std::remove(f.c_str());
    }

    // A packet entry named for another type inside a file of this type.
    const std::string f = path("other.simdata");
    {
        std::ofstream out(f, std::ios::binary);
        out << dataFile("SIM_EmptyData", packet(target, "SIM_Container", "SIM_Options"));
    }
    EXPECT_FALSE(target->loadFromFile(f.c_str()));
    EXPECT_TRUE(target->getData().hasOption("keep"));
    std::remove(f.c_str());
}

} // namespace
