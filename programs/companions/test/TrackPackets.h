#ifndef TRACKPACKETS_H
#define TRACKPACKETS_H

// Tracker packets for the tests: a header carrying A, B and the record
// length L as its words 3, 5 and 7, then text or binary records.

#include <cstring>
#include <string>
#include <vector>

namespace trackpkt
{

inline std::string
header(int a, int b, int l)
{
    return "hdr x y " + std::to_string(a) + " z " + std::to_string(b) + " w " + std::to_string(l);
}

// One text packet of records of one length (the record length is the
// longest line's length + 1; shorter lines are padded with blanks).
inline std::string
textPacket(const std::vector<std::string> &records)
{
    size_t longest = 0;
    for (const auto &r : records)
        longest = std::max(longest, r.size());
    std::string out = header(0, 0, (int)longest + 1) + "\n";
    for (const auto &r : records)
        out += r + std::string(longest - r.size(), ' ') + "\n";
    return out;
}

// A binary record: unit digit at byte 1, sensor digits from byte 3, then
// the values in host order.
inline std::string
binaryRecord(char unit, const std::string &sensor, const std::vector<float> &values)
{
    std::string rec = std::string("U") + unit + "S" + sensor;
    rec.resize(5, ' ');
    for (float v : values)
        rec.append(reinterpret_cast<const char *>(&v), 4);
    return rec;
}

// Records of equal length after a header announcing count of them.
inline std::string
binaryPacket(const std::vector<std::string> &records, int announced = -1)
{
    int l = records.empty() ? 6 : (int)records[0].size();
    int count = announced < 0 ? (int)records.size() : announced;
    // Records k are taken while 5 + k * L < A - B.
    std::string out = header(100 + 5 + (count - 1) * l + 1, 100, l) + "\n";
    for (const auto &r : records)
        out += r;
    return out;
}

} // namespace trackpkt

#endif
