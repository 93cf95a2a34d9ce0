#include "shell_link.h"

#include <cstdint>

namespace vsim {

namespace {

void PutU16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

}  // namespace

std::string MakeShellLink(const std::string& target, const std::string& arguments) {
    const uint32_t hasLinkInfo = 0x2, hasArguments = 0x20, isUnicode = 0x80;
    std::string out;
    PutU32(out, 0x4C);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    out.append(reinterpret_cast<const char*>(clsid), sizeof clsid);
    PutU32(out, hasLinkInfo | isUnicode | (arguments.empty() ? 0 : hasArguments));
    PutU32(out, 0x20);                   // the target's attributes: archive
    out.append(3 * 8, '\0');             // creation, access and write times
    PutU32(out, 0);                      // file size
    PutU32(out, 0);                      // icon index
    PutU32(out, 1);                      // show normal
    PutU16(out, 0);                      // hot key
    out.append(2 + 4 + 4, '\0');         // reserved

    // Link information: a fixed-disk volume without a label, the local base path
    // and an empty common path suffix.
    std::string volume;
    PutU32(volume, 0x11);  // size, with its empty label
    PutU32(volume, 3);     // fixed drive
    PutU32(volume, 0);     // serial number
    PutU32(volume, 0x10);  // label offset
    volume += '\0';
    const uint32_t header = 0x1C;
    const uint32_t volumeAt = header;
    const uint32_t baseAt = volumeAt + uint32_t(volume.size());
    const uint32_t suffixAt = baseAt + uint32_t(target.size()) + 1;
    const uint32_t infoSize = suffixAt + 1;
    PutU32(out, infoSize);
    PutU32(out, header);
    PutU32(out, 0x1);  // volume and local base path
    PutU32(out, volumeAt);
    PutU32(out, baseAt);
    PutU32(out, 0);  // no network link
    PutU32(out, suffixAt);
    out += volume;
    out += target;
    out += '\0';
    out += '\0';  // the empty suffix

    if (!arguments.empty()) {
        PutU16(out, uint32_t(arguments.size()));
        for (unsigned char c : arguments) PutU16(out, c);
    }
    PutU32(out, 0);  // terminal block
    return out;
}

}  // namespace vsim
