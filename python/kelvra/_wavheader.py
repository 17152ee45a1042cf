"""What a sound file's header says, read in Python without touching the samples.

The library answers only "read" or "not read"; this names what a file is
when it is refused, and gives a file's length for play(..., wait=True).
"""
import os
import struct
from collections import namedtuple

# The format tags of the WAV encodings a user meets; 0xFFFE defers to a subformat.
FORMAT_NAMES = {
    0x0001: "integer PCM",
    0x0002: "MS ADPCM",
    0x0003: "floating-point",
    0x0006: "A-law",
    0x0007: "mu-law",
    0x0011: "IMA ADPCM",
    0x0031: "GSM 6.10",
    0x0040: "G.721 ADPCM",
    0x0050: "MPEG",
    0x0055: "MP3",
}
PCM = 0x0001
EXTENSIBLE = 0xFFFE

# Other containers, by their first bytes.
SIGNATURES = (
    (b"fLaC", "a FLAC file"),
    (b"OggS", "an Ogg file"),
    (b"ID3", "an MP3 file"),
    (b"\xff\xfb", "an MP3 file"),
    (b".snd", "a Sun/NeXT audio file"),
    (b"caff", "a Core Audio file"),
    (b"MThd", "a MIDI file"),
)

# Enough to reach the format and data chunks behind any ordinary metadata.
_SCAN_LIMIT = 1 << 20

WavHeader = namedtuple("WavHeader", "format_tag channels rate bytes_per_second block_align bits data_size")


class NotWav(ValueError):
    """The file is no WAV file the header walk understands; the message says what it is."""


def _container(head):
    if head[:4] == b"FORM" and head[8:12] in (b"AIFF", b"AIFC"):
        return "an AIFF file"
    for signature, name in SIGNATURES:
        if head.startswith(signature):
            return name
    return None


def read_header(path):
    """The WavHeader of a RIFF, RF64 or BW64 file; raises OSError as open() does, NotWav otherwise.

    `data_size` is the data chunk's declared size (the ds64 one for RF64),
    cut to the bytes the file holds after the chunk's start.
    """
    with open(path, "rb") as f:
        head = f.read(_SCAN_LIMIT)
        file_size = os.fstat(f.fileno()).st_size
    if len(head) < 12 or head[:4] not in (b"RIFF", b"RF64", b"BW64") or head[8:12] != b"WAVE":
        raise NotWav(_container(head) or "not a WAV file")
    fmt = None
    ds64_data_size = None
    position = 12
    while position + 8 <= len(head):
        chunk_id = head[position:position + 4]
        (size,) = struct.unpack_from("<I", head, position + 4)
        body = position + 8
        if chunk_id == b"ds64" and size >= 16:
            (ds64_data_size,) = struct.unpack_from("<Q", head, body + 8)
        elif chunk_id == b"fmt " and size >= 16 and body + 16 <= len(head):
            tag, channels, rate, per_second, block_align, bits = struct.unpack_from("<HHIIHH", head, body)
            if tag == EXTENSIBLE and size >= 40 and body + 26 <= len(head):
                (tag,) = struct.unpack_from("<H", head, body + 24)
            fmt = (tag, channels, rate, per_second, block_align, bits)
        elif chunk_id == b"data":
            if fmt is None:
                raise NotWav("a WAV file without a format chunk before its data")
            if size == 0xFFFFFFFF and ds64_data_size is not None:
                size = ds64_data_size
            return WavHeader(*fmt, data_size=max(0, min(size, file_size - body)))
        position = body + size + (size & 1)
    raise NotWav("a WAV file without a format or a data chunk")


def describe_format(header):
    """The encoding in words: "32-bit floating-point", "IMA ADPCM", "64-bit integer PCM"."""
    name = FORMAT_NAMES.get(header.format_tag, f"format tag 0x{header.format_tag:04X}")
    if header.format_tag in (PCM, 0x0003) and header.bits:
        return f"{header.bits}-bit {name}"
    return name


def seconds(path):
    """The length of a WAV file: its data size over its average bytes per second."""
    header = read_header(path)
    if header.bytes_per_second <= 0:
        raise NotWav(f"a WAV file that declares {header.bytes_per_second} bytes per second")
    return header.data_size / header.bytes_per_second


def container_bytes(header):
    """Bytes that hold one integer PCM sample, as the library's reader takes them; 0 past 32 bits.

    Whole-byte widths fill their bytes; others (12, 20 bits) sit in the
    container their block alignment gives, when that is whole per channel."""
    bits, channels = header.bits, header.channels
    if bits <= 0 or bits > 32 or channels <= 0:
        return 0
    whole = (bits + 7) // 8
    if bits % 8 == 0:
        return whole
    per_channel = header.block_align // channels
    aligned = header.block_align % channels == 0 and whole <= per_channel <= 4
    return per_channel if aligned else whole
