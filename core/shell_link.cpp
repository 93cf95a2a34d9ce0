// Shell links are read by their documented binary layout (a fixed header, an optional
// item-ID list, optional link information, counted strings, extra data blocks) rather
// than through the shell's COM objects: the same code then serves every system,
// including those without a shell, and opening a link never resolves or touches its
// target.
#include "core/shell_link.h"

#include <cstdint>
#include <cstring>

#include "core/handles.h"
#include "core/text.h"

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
// The class identifier 00021401-0000-0000-C000-000000000046 as it is stored.
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link flags.
constexpr uint32_t kHasTargetIdList = 0x1;
constexpr uint32_t kHasLinkInfo = 0x2;
constexpr uint32_t kHasName = 0x4;
constexpr uint32_t kHasRelativePath = 0x8;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;
constexpr uint32_t kHasExpString = 0x200;

// Link information flags.
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kNetworkRelativeLinkAndPathSuffix = 0x2;

constexpr uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr uint32_t kEnvironmentBlockSize = 0x314;

// A PIF's program file name field.
constexpr size_t kPifProgramOffset = 0x24;
constexpr size_t kPifProgramSize = 63;

// Shortcuts are small; a larger file is not one, and is not read whole.
constexpr DWORD kShortcutMax = 64 * 1024;

// Bounds-checked little-endian reads over the file's bytes.
class Bytes {
public:
    explicit Bytes(const std::string& data) : m_data(data) {}
    size_t Size() const { return m_data.size(); }
    bool Has(size_t at, size_t count) const { return at <= m_data.size() && count <= m_data.size() - at; }
    bool U16(size_t at, uint32_t& value) const {
        if (!Has(at, 2)) return false;
        value = Byte(at) | Byte(at + 1) << 8;
        return true;
    }
    bool U32(size_t at, uint32_t& value) const {
        if (!Has(at, 4)) return false;
        value = Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 | uint32_t(Byte(at + 3)) << 24;
        return true;
    }
    // A zero-ended text starting at at and ending before limit; false without its zero.
    bool Text(size_t at, size_t limit, std::string& text) const {
        if (limit > m_data.size()) limit = m_data.size();
        for (size_t i = at; i < limit; ++i)
            if (m_data[i] == '\0') {
                text.assign(m_data, at, i - at);
                return true;
            }
        return false;
    }
    const char* At(size_t at) const { return m_data.data() + at; }

private:
    uint32_t Byte(size_t at) const { return static_cast<unsigned char>(m_data[at]); }
    const std::string& m_data;
};

// UTF-16 units of the file as text when every unit is ASCII; a relative path with
// other characters is not used (empty), since the names it is held against are in
// the ANSI code page and the link information, when present, has the ANSI path.
std::string Narrow(const Bytes& bytes, size_t at, size_t units) {
    std::string narrow;
    for (size_t i = 0; i < units; ++i) {
        uint32_t unit = 0;
        if (!bytes.U16(at + 2 * i, unit) || unit == 0 || unit >= 0x80) return std::string();
        narrow += static_cast<char>(unit);
    }
    return narrow;
}

// The path of the link information at at; empty when it names none.
std::string LinkInfoPath(const Bytes& bytes, size_t at, size_t size) {
    uint32_t flags = 0, localOffset = 0, networkOffset = 0, suffixOffset = 0;
    if (!bytes.U32(at + 8, flags) || !bytes.U32(at + 16, localOffset) ||
        !bytes.U32(at + 20, networkOffset) || !bytes.U32(at + 24, suffixOffset))
        return std::string();
    const size_t end = at + size;
    std::string suffix;
    if (suffixOffset == 0 || !bytes.Text(at + suffixOffset, end, suffix)) suffix.clear();
    std::string base;
    if ((flags & kVolumeIdAndLocalBasePath) && localOffset && bytes.Text(at + localOffset, end, base) && !base.empty())
        return base + suffix;
    if ((flags & kNetworkRelativeLinkAndPathSuffix) && networkOffset) {
        const size_t network = at + networkOffset;
        uint32_t netNameOffset = 0;
        std::string share;
        if (bytes.U32(network + 8, netNameOffset) && bytes.Text(network + netNameOffset, end, share) &&
            !share.empty())
            return suffix.empty() ? share : share + "\\" + suffix;
    }
    return std::string();
}

}  // namespace

std::string ShellLinkTarget(const std::string& data) {
    const Bytes bytes(data);
    uint32_t headerSize = 0, flags = 0;
    if (!bytes.U32(0, headerSize) || headerSize != kHeaderSize || !bytes.Has(0, kHeaderSize) ||
        std::memcmp(bytes.At(4), kLinkClsid, sizeof kLinkClsid) != 0 || !bytes.U32(0x14, flags))
        return std::string();
    size_t at = kHeaderSize;
    if (flags & kHasTargetIdList) {
        uint32_t listSize = 0;
        if (!bytes.U16(at, listSize)) return std::string();
        at += 2 + listSize;
    }
    std::string target;
    if (flags & kHasLinkInfo) {
        uint32_t infoSize = 0;
        if (!bytes.U32(at, infoSize) || infoSize < 28 || !bytes.Has(at, infoSize)) return std::string();
        target = LinkInfoPath(bytes, at, infoSize);
        at += infoSize;
    }
    // The counted strings, in their fixed order; only the relative path is kept.
    const bool unicode = (flags & kIsUnicode) != 0;
    std::string relative;
    const uint32_t strings[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
    for (uint32_t flag : strings) {
        if (!(flags & flag)) continue;
        uint32_t count = 0;
        if (!bytes.U16(at, count)) return target;
        const size_t length = unicode ? 2 * size_t(count) : count;
        if (!bytes.Has(at + 2, length)) return target;
        if (flag == kHasRelativePath)
            relative = unicode ? Narrow(bytes, at + 2, count) : std::string(bytes.At(at + 2), count);
        at += 2 + length;
    }
    if (!target.empty()) return target;
    // Extra data blocks, up to the terminal one (a size below 4).
    for (;;) {
        uint32_t blockSize = 0, signature = 0;
        if (!bytes.U32(at, blockSize) || blockSize < 8 || !bytes.Has(at, blockSize) || !bytes.U32(at + 4, signature))
            break;
        if ((flags & kHasExpString) && signature == kEnvironmentBlockSignature && blockSize >= kEnvironmentBlockSize) {
            std::string expandable;
            if (bytes.Text(at + 8, at + 8 + MAX_PATH, expandable) && !expandable.empty()) return expandable;
        }
        at += blockSize;
    }
    return relative;
}

std::string PifProgram(const std::string& data) {
    const Bytes bytes(data);
    if (!bytes.Has(kPifProgramOffset, kPifProgramSize)) return std::string();
    std::string program;
    if (!bytes.Text(kPifProgramOffset, kPifProgramOffset + kPifProgramSize, program))
        program.assign(data, kPifProgramOffset, kPifProgramSize);
    return program;
}

std::string ReadShortcutTarget(const char* path) {
    if (IsEmptyText(path)) return std::string();
    CFileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::string();
    const DWORD size = GetFileSize(file.Get(), nullptr);
    if (size == INVALID_FILE_SIZE || size > kShortcutMax) return std::string();
    std::string data(size, '\0');
    DWORD read = 0;
    if (size && (!ReadFile(file.Get(), &data[0], size, &read, nullptr) || read != size)) return std::string();
    std::string target = ShellLinkTarget(data);
    if (target.empty()) {
        const size_t n = std::strlen(path);
        if (n >= 4 && EqualsNoCase(path + n - 4, ".pif")) target = PifProgram(data);
    }
    return target;
}
