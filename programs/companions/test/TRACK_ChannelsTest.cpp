#include "TRACK_Channels.h"

#include "TrackPackets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<float>
slice(const TRACK_Channels &ch, int from, int n)
{
    return std::vector<float>(ch.values() + from, ch.values() + from + n);
}

std::vector<float>
zeros(int n)
{
    return std::vector<float>(n, 0.0f);
}

int
parse(TRACK_Channels &ch, const std::string &packet)
{
    return ch.parse(packet.data(), (int)packet.size());
}

} // namespace

TEST(TRACK_Channels, PairTable)
{
    struct Case
    {
        int unit, sensor, offset;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 6}, {2, 1, 12},
                 {8, 2, 90}, {9, 0, 90}, {9, 1, -1}, {0, 19, -1}, {-1, 3, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(TRACK_Channels::pairOffset(c.unit, c.sensor), c.offset) << c.unit << "," << c.sensor;
}

TEST(TRACK_Channels, TextRecords)
{
    TRACK_Channels ch(false);
    EXPECT_EQ(ch.value(0), 1.0f);
    EXPECT_EQ(slice(ch, 1, 191), zeros(191));

    // Unit 1 sensor 2: words 1..6 go to values 6..11, the last word is not used.
    EXPECT_EQ(parse(ch, trackpkt::textPacket({"01.2 1.5 2.5 3.5 4.5 5.5 6.5 end"})), 1);
    EXPECT_EQ(slice(ch, 6, 6), (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}));
    EXPECT_EQ(ch.value(0), 1.0f);

    // Leading and repeated newlines; a line of another length is no record;
    // pairs the packet does not carry keep their values.
    std::string packet = "\n\n" + trackpkt::header(0, 0, 20) + "\n\n" +
                         "02.1 7 8 9 10 11 xx\n" + // 19 characters: a record
                         "01.2 9 9 9 9 9 9 9 9 9\n";
    EXPECT_EQ(parse(ch, packet), 1);
    EXPECT_EQ(slice(ch, 12, 6), (std::vector<float>{7, 8, 9, 10, 11, 0}));
    EXPECT_EQ(ch.value(6), 1.5f);

    ch.reset();
    EXPECT_EQ(ch.value(0), 1.0f);
    EXPECT_EQ(ch.value(12), 0.0f);
}

TEST(TRACK_Channels, MalformedPacketsChangeNothingOutsideTheirPlace)
{
    const std::string too_many_values = "09.0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21";
    struct Case
    {
        const char *what;
        std::string packet;
        int records;
    } cases[] = {
        {"empty", "", 0},
        {"newlines only", "\n\n\n", 0},
        {"short header", "hdr x y 1 z 2 w\n01.1 5 5 5\n", 0},
        {"record length below any line", trackpkt::header(0, 0, -4) + "\n01.1 5 5 5\n", 0},
        {"first word too short", trackpkt::textPacket({"1.1 5 5 5"}), 0},
        {"pair outside the table", trackpkt::textPacket({"09.7 5 5 5"}), 0},
        {"no values", trackpkt::textPacket({"01.1"}), 1},
        {"header only, binary numbers", trackpkt::header(999, 0, 30), 0},
        {"at most 19 words of a record", trackpkt::textPacket({too_many_values}), 1},
    };
    for (const auto &c : cases)
    {
        TRACK_Channels ch(false);
        EXPECT_EQ(parse(ch, c.packet), c.records) << c.what;
        if (std::string(c.what) == "at most 19 words of a record")
        {
            // Words 1..17 of 19: values 90..106.
            EXPECT_EQ(ch.value(90), 1.0f);
            EXPECT_EQ(ch.value(106), 17.0f);
            EXPECT_EQ(ch.value(107), 0.0f);
            continue;
        }
        EXPECT_EQ(ch.value(0), 1.0f) << c.what;
        EXPECT_EQ(slice(ch, 1, 191), zeros(191)) << c.what;
    }
}

TEST(TRACK_Channels, BinaryRecords)
{
    TRACK_Channels ch(true);
    std::string packet = trackpkt::binaryPacket({
        trackpkt::binaryRecord('2', "1", {1, 2, 3, 4, 5, 6}),
        trackpkt::binaryRecord('9', "0", {-1, -2, -3, -4, -5, -6}),
    });
    EXPECT_EQ(parse(ch, packet), 2);
    EXPECT_EQ(slice(ch, 12, 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(slice(ch, 90, 6), (std::vector<float>{-1, -2, -3, -4, -5, -6}));
    // Text lines of the packet are not records in binary mode.
    EXPECT_EQ(parse(ch, trackpkt::textPacket({"01.1 5 5 5 5 5 5 x"})), 0);

    // Values running past the array stop at its end.
    std::vector<float> many(120, 7.0f);
    TRACK_Channels big(true);
    EXPECT_EQ(parse(big, trackpkt::binaryPacket({trackpkt::binaryRecord('9', "0", many)})), 1);
    EXPECT_EQ(big.value(89), 0.0f);
    EXPECT_EQ(big.value(90), 7.0f);
    EXPECT_EQ(big.value(191), 7.0f);

    // Announced records that the packet does not hold are not read; a
    // record of a pair outside the table is passed over.
    TRACK_Channels part(true);
    std::string two = trackpkt::binaryPacket({trackpkt::binaryRecord('7', "99", {5}),
                                              trackpkt::binaryRecord('1', "2", {8})},
                                             40);
    EXPECT_EQ(parse(part, two), 1);
    EXPECT_EQ(part.value(6), 8.0f);
    // Not enough room in A - B for any record, or records of fewer than 6 bytes.
    EXPECT_EQ(parse(part, trackpkt::header(105, 100, 9) + "\nU1S2 abcd"), 0);
    EXPECT_EQ(parse(part, trackpkt::header(200, 100, 5) + "\nU1S2 U1S2 U1S2 "), 0);
    // Longer than a packet can be: read up to the largest packet.
    std::string huge = trackpkt::binaryPacket({trackpkt::binaryRecord('1', "1", std::vector<float>(400, 3.0f))});
    TRACK_Channels cut(true);
    EXPECT_EQ(parse(cut, huge), 0);
}
