"""Reads the target and the working folder of a Windows shortcut (.lnk), as Explorer uses them.

The layout is the Shell Link Binary File Format: a 76-byte header whose flags
say which parts follow, the target's item list, the link information with the
target's local path, then counted strings, the working folder among them.
"""

import struct

HAS_TARGET_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
HEADER_SIZE = 0x4C
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1


class ShellLink:
    def __init__(self, target, working_dir, arguments):
        self.target, self.working_dir, self.arguments = target, working_dir, arguments


def _c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    return data[offset:data.index(b"\0", offset)].decode("latin-1")


def _link_info_path(info):
    header_size, flags = struct.unpack_from("<II", info, 4)
    if not flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        return None
    base_offset, suffix_offset = struct.unpack_from("<I4xI", info, 16)
    if header_size >= 0x24:  # the Unicode forms follow the ANSI offsets
        base_offset, suffix_offset = struct.unpack_from("<II", info, 28)
        return _c_string(info, base_offset, True) + _c_string(info, suffix_offset, True)
    return _c_string(info, base_offset, False) + _c_string(info, suffix_offset, False)


def read(path):
    with open(path, "rb") as link:
        data = link.read()
    if len(data) < HEADER_SIZE or struct.unpack_from("<I", data)[0] != HEADER_SIZE:
        raise ValueError(f"{path} is no shortcut")
    flags = struct.unpack_from("<I", data, 20)[0]
    offset = HEADER_SIZE
    if flags & HAS_TARGET_ID_LIST:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & HAS_LINK_INFO:
        size = struct.unpack_from("<I", data, offset)[0]
        target = _link_info_path(data[offset:offset + size])
        offset += size
    strings = {}
    wide = bool(flags & IS_UNICODE)
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            count = struct.unpack_from("<H", data, offset)[0]
            size = count * (2 if wide else 1)
            raw = data[offset + 2:offset + 2 + size]
            # Wine counts the terminating NUL in; Windows does not.
            strings[flag] = raw.decode("utf-16-le" if wide else "latin-1").rstrip("\0")
            offset += 2 + size
    return ShellLink(target, strings.get(HAS_WORKING_DIR), strings.get(HAS_ARGUMENTS, ""))
