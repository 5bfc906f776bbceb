#pragma once
// Checks made on an Ogg Vorbis file before stb_vorbis sees it. stb_vorbis trusts
// the sizes and lengths a file states; these checks refuse the ones that would
// make it crash, overflow or allocate without bound.

#include <cstdint>
#include <span>

namespace qm {

bool startsWithOgg(std::span<const std::uint8_t> bytes);
// True when the bytes open with the "Ogg" of an Ogg page's capture pattern.

std::span<const std::uint8_t> throughLastPage(std::span<const std::uint8_t> bytes);
// The bytes up to the end of the first page marked last in its stream, or all of
// them. stb_vorbis would read on past that page, and there a final frame cut
// short by the page's sample count has left it a negative overlap length, which
// it shifts left in the next frame. Nothing after the last page is the sound's.

bool headersAreSound(std::span<const std::uint8_t> bytes);
// True when the identification, comment and setup headers, read page by page from
// the start as stb_vorbis reads them, hold together up to the end of the codebooks:
// block sizes stb_vorbis can window, comment lengths inside their packet, and
// codebooks whose sizes stay far inside an int.

}  // namespace qm
