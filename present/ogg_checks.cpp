#include "present/ogg_checks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

namespace qm {
namespace {

// Where one Ogg page lies in the data.
struct OggPage {
    std::size_t lacing = 0;  // its segment table
    std::size_t segmentCount = 0;
    std::size_t body = 0;
    std::size_t end = 0;  // the byte after its body
    std::uint8_t flags = 0;
};

constexpr std::uint8_t lastPageFlag = 4;

// The page that starts at `start`, if a whole one does.
std::optional<OggPage> pageAt(std::span<const std::uint8_t> bytes, std::size_t start) {
    constexpr std::size_t pageHeaderBytes = 27;
    static constexpr std::uint8_t capturePattern[] = {'O', 'g', 'g', 'S', 0};  // and stream structure version 0
    if (start > bytes.size() || bytes.size() - start < pageHeaderBytes ||
        !std::equal(std::begin(capturePattern), std::end(capturePattern),
                    bytes.begin() + static_cast<std::ptrdiff_t>(start)))
        return std::nullopt;
    OggPage page;
    page.flags = bytes[start + 5];
    page.segmentCount = bytes[start + 26];
    page.lacing = start + pageHeaderBytes;
    if (bytes.size() - page.lacing < page.segmentCount) return std::nullopt;
    std::size_t bodyLength = 0;
    for (std::size_t i = 0; i < page.segmentCount; ++i) bodyLength += bytes[page.lacing + i];
    page.body = page.lacing + page.segmentCount;
    if (bytes.size() - page.body < bodyLength) return std::nullopt;
    page.end = page.body + bodyLength;
    return page;
}

// The stream's packets as the Ogg framing lays them out: the pages' segments in
// order, a packet ending at the first segment shorter than 255 bytes. Pages are
// taken one after the other from the start, as stb_vorbis reads the headers.
class OggPackets {
public:
    explicit OggPackets(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The next whole packet; false when the data ends or breaks first.
    bool next(std::vector<std::uint8_t>& packet) {
        packet.clear();
        for (;;) {
            while (segment_ == page_.segmentCount)  // a page may hold no segment at all
                if (!nextPage()) return false;
            const std::size_t length = bytes_[page_.lacing + segment_++];
            packet.insert(packet.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(body_),
                          bytes_.begin() + static_cast<std::ptrdiff_t>(body_ + length));
            body_ += length;
            if (length < 255) return true;
        }
    }

private:
    bool nextPage() {
        const std::optional<OggPage> page = pageAt(bytes_, page_.end);
        if (!page) return false;
        page_ = *page;
        body_ = page_.body;
        segment_ = 0;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    OggPage page_;  // starts empty and ending at 0, so the first page read is at the start
    std::size_t segment_ = 0;
    std::size_t body_ = 0;  // the next body byte of the current page
};

class PacketReader {
public:
    explicit PacketReader(const std::vector<std::uint8_t>& packet) : packet_(packet) {}
    bool skip(std::uint64_t count) {
        if (count > packet_.size() - at_) return false;
        at_ += static_cast<std::size_t>(count);
        return true;
    }
    bool read32(std::uint32_t& value) {
        if (packet_.size() - at_ < 4) return false;
        value = 0;
        for (int i = 3; i >= 0; --i) value = (value << 8) | packet_[at_ + static_cast<std::size_t>(i)];
        at_ += 4;
        return true;
    }
    bool read8(std::uint8_t& value) {
        if (at_ == packet_.size()) return false;
        value = packet_[at_++];
        return true;
    }
    std::size_t left() const { return packet_.size() - at_; }

private:
    const std::vector<std::uint8_t>& packet_;
    std::size_t at_ = 0;
};

bool isVorbisHeader(const std::vector<std::uint8_t>& packet, std::uint8_t type) {
    static constexpr char vorbisMagic[] = "vorbis";
    if (packet.size() < 7 || packet[0] != type) return false;
    for (std::size_t i = 0; i < 6; ++i)
        if (packet[1 + i] != static_cast<std::uint8_t>(vorbisMagic[i])) return false;
    return true;
}

bool identificationIsSound(const std::vector<std::uint8_t>& packet) {
    if (packet.size() != 30 || !isVorbisHeader(packet, 1)) return false;
    const int shortBlock = packet[28] & 15;
    const int longBlock = packet[28] >> 4;
    return 6 <= shortBlock && shortBlock <= longBlock && longBlock <= 13 && (packet[29] & 1) != 0;
}

// Every length in the comment header must lie inside it. stb_vorbis trusts
// them: a comment that cannot be allocated leaves the rest of its list unset,
// and its clean-up then frees those unset pointers.
bool commentsAreSound(const std::vector<std::uint8_t>& packet) {
    if (!isVorbisHeader(packet, 3)) return false;
    PacketReader reader(packet);
    std::uint32_t vendorLength = 0;
    std::uint32_t count = 0;
    if (!reader.skip(7) || !reader.read32(vendorLength) || !reader.skip(vendorLength) || !reader.read32(count))
        return false;
    if (count > reader.left() / 4) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!reader.read32(length) || !reader.skip(length)) return false;
    }
    std::uint8_t framing = 0;
    return reader.read8(framing) && (framing & 1) != 0;
}

// A packet's bits in the order Vorbis packs them, least significant bit first.
class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& packet) : packet_(packet) {}
    // The next `count` bits, at most 32; false once the packet would run out.
    bool read(int count, std::uint32_t& value) {
        if (!has(static_cast<std::uint64_t>(count))) return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            value |= static_cast<std::uint32_t>((packet_[at_ / 8] >> (at_ % 8)) & 1u) << i;
        return true;
    }
    bool skip(std::uint64_t count) {
        if (!has(count)) return false;
        at_ += count;
        return true;
    }

private:
    bool has(std::uint64_t count) const { return count <= packet_.size() * 8 - at_; }
    const std::vector<std::uint8_t>& packet_;
    std::uint64_t at_ = 0;
};

int bitsToHold(std::uint32_t value) { return static_cast<int>(std::bit_width(value)); }

// Steps over a codebook's codeword lengths, keeping the longest in use.
bool skipCodewordLengths(BitReader& bits, std::uint32_t entries, std::uint32_t& longest) {
    std::uint32_t flag = 0;
    std::uint32_t value = 0;
    longest = 0;
    if (!bits.read(1, flag)) return false;
    if (flag != 0) {  // ordered: runs of entries of rising length
        if (!bits.read(5, value)) return false;
        std::uint32_t length = value + 1;
        for (std::uint32_t entry = 0; entry < entries; ++length) {
            if (!bits.read(bitsToHold(entries - entry), value) || length >= 32 || value > entries - entry) return false;
            if (value > 0) longest = length;
            entry += value;
        }
        return true;
    }
    std::uint32_t sparse = 0;
    if (!bits.read(1, sparse)) return false;
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
        std::uint32_t present = 1;
        if (sparse != 0 && !bits.read(1, present)) return false;
        if (present != 0 && !bits.read(5, value)) return false;
        if (present != 0) longest = std::max(longest, value + 1);
    }
    return true;
}

// stb_vorbis searches a codebook of at most this many entries one entry at a
// time, masking with (1 << length) - 1 in an int, which a 31-bit codeword
// overflows. So few entries never need codewords anywhere near that long.
constexpr std::uint32_t linearSearchEntries = 8;
constexpr std::uint32_t longestLinearCodeword = 30;

// The number of values of a lookup of type 1, worked out step for step as
// stb_vorbis does, floats and rounding alike: the largest root whose power of
// the dimensions stays within the entries. None when stb_vorbis would reject
// the codebook, or when one of its powers would overflow the int it is cast to.
std::optional<std::uint32_t> latticeValues(std::uint32_t entries, std::uint32_t dimensions) {
    constexpr double intLimit = 2147483648.0;
    const auto power = [dimensions](std::uint32_t base) {
        return std::pow(static_cast<double>(static_cast<float>(base)), static_cast<double>(dimensions));
    };
    const auto logOfEntries = static_cast<float>(std::log(static_cast<double>(static_cast<float>(entries))));
    auto root = static_cast<std::uint32_t>(
        std::floor(std::exp(static_cast<double>(logOfEntries / static_cast<float>(dimensions)))));
    if (power(root + 1) >= intLimit) return std::nullopt;
    if (std::floor(power(root + 1)) <= entries) ++root;
    if (power(root + 1) <= entries || std::floor(power(root)) > entries) return std::nullopt;
    return root;
}

// stb_vorbis sizes a codebook's values with int arithmetic: entries times
// dimensions, the lattice root by a power in floats, and byte counts that it
// truncates to an int. Codebooks of real encoders hold a few thousand values;
// this bound keeps every one of those figures far inside an int.
constexpr std::uint64_t maxCodebookValues = 1u << 20;

bool codebookIsSound(BitReader& bits) {
    std::uint32_t sync = 0;
    std::uint32_t dimensions = 0;
    std::uint32_t entries = 0;
    std::uint32_t lookup = 0;
    if (!bits.read(24, sync) || sync != 0x564342 || !bits.read(16, dimensions) || !bits.read(24, entries)) return false;
    if (dimensions == 0 || std::uint64_t{entries} * dimensions > maxCodebookValues) return false;
    std::uint32_t longest = 0;
    if (!skipCodewordLengths(bits, entries, longest)) return false;
    if (entries <= linearSearchEntries && longest > longestLinearCodeword) return false;
    if (!bits.read(4, lookup) || lookup > 2) return false;
    if (lookup == 0) return true;
    std::uint32_t valueBits = 0;
    if (!bits.skip(64) || !bits.read(4, valueBits) || !bits.skip(1)) return false;
    std::uint64_t values = std::uint64_t{entries} * dimensions;
    if (lookup == 1) {
        const std::optional<std::uint32_t> lattice = latticeValues(entries, dimensions);
        if (!lattice) return false;
        values = *lattice;
    }
    return bits.skip(values * (valueBits + 1));
}

// The codebooks that open the setup header, where stb_vorbis trusts sizes most.
bool codebooksAreSound(const std::vector<std::uint8_t>& packet) {
    if (!isVorbisHeader(packet, 5)) return false;
    BitReader bits(packet);
    std::uint32_t count = 0;
    if (!bits.skip(7 * 8) || !bits.read(8, count)) return false;
    for (std::uint32_t book = 0; book <= count; ++book)
        if (!codebookIsSound(bits)) return false;
    return true;
}

}  // namespace

std::span<const std::uint8_t> wholeStream(std::span<const std::uint8_t> bytes) {
    for (std::optional<OggPage> page = pageAt(bytes, 0); page; page = pageAt(bytes, page->end)) {
        if ((page->flags & lastPageFlag) != 0) {
            const bool endsInsideAPacket = page->segmentCount > 0 && bytes[page->body - 1] == 255;
            return endsInsideAPacket ? std::span<const std::uint8_t>{} : bytes.first(page->end);
        }
        if (page->end == bytes.size()) return bytes;
    }
    return {};
}

bool headersAreSound(std::span<const std::uint8_t> bytes) {
    OggPackets packets(bytes);
    std::vector<std::uint8_t> packet;
    if (!packets.next(packet) || !identificationIsSound(packet)) return false;
    if (!packets.next(packet) || !commentsAreSound(packet)) return false;
    return packets.next(packet) && codebooksAreSound(packet);
}

}  // namespace qm
