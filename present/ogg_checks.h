#pragma once
// Checks made on an Ogg Vorbis file before stb_vorbis sees it. stb_vorbis trusts
// the sizes and lengths a file states; these checks refuse the ones that would
// make it crash, overflow or allocate without bound.

#include <cstdint>
#include <span>

namespace qm {

// The part of the bytes stb_vorbis may read: whole Ogg pages one right after the
// other from the start, through the first page marked last, or to the end of the
// bytes when none is. Empty when the pages break off first or that last page ends
// inside a packet. stb_vorbis would resynchronise past a break, and read on past
// the last page, where a final frame cut short by that page's sample count has
// left it a negative overlap length, which it shifts left in the next frame.
std::span<const std::uint8_t> wholeStream(std::span<const std::uint8_t> bytes);

// True when the identification, comment and setup headers, read page by page from
// the start as stb_vorbis reads them, hold together up to the end of the codebooks:
// block sizes stb_vorbis can window, comment lengths inside their packet, and
// codebooks whose sizes stay far inside an int.
bool headersAreSound(std::span<const std::uint8_t> bytes);

}  // namespace qm
