/* The implementation half of Debian's own stb_vorbis header, for builds that
   instrument the decoder library too: the sanitizer build (QM_STB_FROM_HEADER)
   and the fuzzer (tools/fuzz.sh source); and for the Windows build, which has
   no libstb to link. The Linux game itself links libstb. */
#include <stb/stb_vorbis.h>
