"""The codecs: whole texts, chunked (incremental) texts, files."""

from __future__ import annotations

import codecs
import itertools

import pytest

from tvx_didazo import convert

from conftest import REPOSITORY

SAMPLE = (REPOSITORY / "samples" / "telugu.txt").read_text(encoding="utf-8")

# codec -> (format, encodes, decodes)
CODECS = {
    "tvx-zavuzoru": ("ZAVUZORU", True, True),
    "tvx-tvxcode": ("TVXCODE", True, True),
    "tvx-ansi": ("ANSI", True, True),
    "tvx-iso15919-ansi": ("ISO15919_ANSI", True, True),
    "tvx-tvxkbd": ("TVXKBD", False, True),
    "tvx-inscript": ("INSCRIPT", False, True),
    "tvx-braille": ("BRAILLE", True, False),
}
ENCODING = [name for name, (_, encodes, _) in CODECS.items() if encodes]
DECODING = [name for name, (_, _, decodes) in CODECS.items() if decodes]


def narrow_sample(codec: str) -> bytes:
    """The sample in the codec's format: typed keys for the keyboard formats."""
    fmt = CODECS[codec][0]
    if fmt in ("TVXKBD", "INSCRIPT"):
        return b"ma UrU kRSNA nadi oDDuna uMdi;\nakkaDa vidyArthulu cadivAru.\n" if fmt == "TVXKBD" else (
            b"k;d ;ek jkd\nhg[ oeu; sjdjl\n"
        )
    return convert(SAMPLE, "UNICODE", fmt)


def test_the_examples():
    assert "తెలుగు".encode("tvx-zavuzoru") == b"telugu"
    assert b"telugu".decode("tvx-zavuzoru") == "తెలుగు"
    assert codecs.lookup("TVX_ZAVUZORU").name == "tvx-zavuzoru"


@pytest.mark.parametrize("codec", ENCODING)
def test_encode_is_the_conversion_from_unicode(codec):
    assert SAMPLE.encode(codec) == convert(SAMPLE, "UNICODE", CODECS[codec][0])


@pytest.mark.parametrize("codec", DECODING)
def test_decode_is_the_conversion_to_unicode(codec):
    data = narrow_sample(codec)
    assert data.decode(codec) == convert(data, CODECS[codec][0], "UNICODE")


@pytest.mark.parametrize("codec", DECODING)
def test_incremental_decoding_in_every_chunk_size(codec):
    data = narrow_sample(codec)
    whole = data.decode(codec)
    for size in range(1, len(data) + 1):
        decoder = codecs.getincrementaldecoder(codec)()
        pieces = [decoder.decode(data[i : i + size]) for i in range(0, len(data), size)]
        pieces.append(decoder.decode(b"", final=True))
        assert "".join(pieces) == whole, size


@pytest.mark.parametrize("codec", ENCODING)
def test_incremental_encoding_loses_nothing_and_lines_give_the_whole_text(codec):
    """A text file's writer never says the text has ended, so the encoder
    holds nothing back: pieces ending in a line end continue the text, and
    every piece's output is complete."""
    text = SAMPLE * 3
    whole = text.encode(codec)
    encoder = codecs.getincrementalencoder(codec)()
    assert b"".join(encoder.encode(line) for line in text.splitlines(keepends=True)) == whole
    for size in range(1, 40):
        encoder = codecs.getincrementalencoder(codec)()
        pieces = [text[i : i + size] for i in range(0, len(text), size)]
        assert b"".join(encoder.encode(piece) for piece in pieces) == b"".join(
            piece.encode(codec) for piece in pieces
        ), size


def test_a_legacy_font_file_reads_and_writes_as_unicode(tmp_path, tvx_convert):
    source = tmp_path / "telugu.txt"
    source.write_text(SAMPLE * 200, encoding="utf-8")
    legacy = tmp_path / "legacy.ans"
    legacy.write_bytes(tvx_convert(source, "UNICODE", "ANSI"))
    with open(legacy, encoding="tvx-ansi", newline="") as text:
        assert text.read() == tvx_convert(legacy, "ANSI", "UNICODE").decode("utf-8")
    with open(legacy, encoding="tvx-ansi", newline="") as text:
        lines = list(text)
    assert "".join(lines) == tvx_convert(legacy, "ANSI", "UNICODE").decode("utf-8")
    with open(legacy, encoding="tvx-ansi", newline="") as text:
        first = text.readline()
        position = text.tell()
        rest = text.read()
        text.seek(position)
        assert text.read() == rest and first + rest == "".join(lines)
    written = tmp_path / "written.ans"
    with open(written, "w", encoding="tvx-ansi", newline="") as text:
        for line in (SAMPLE * 200).splitlines(keepends=True):
            text.write(line)
    assert written.read_bytes() == legacy.read_bytes()


@pytest.mark.parametrize(
    "action, message",
    [
        (lambda: "తెలుగు".encode("tvx-inscript"), "INSCRIPT cannot be written"),
        (lambda: "తెలుగు".encode("tvx-tvxkbd"), "TVXKBD cannot be written"),
        (lambda: b"T5LUGU".decode("tvx-braille"), "BRAILLE cannot be read"),
        (lambda: codecs.getincrementaldecoder("tvx-braille")(), "BRAILLE cannot be read"),
        (lambda: "తెలుగు".encode("tvx-ansi", errors="replace"), "only errors='strict'"),
    ],
)
def test_one_way_codecs_and_error_modes(action, message):
    with pytest.raises(ValueError, match=message):
        action()


def test_bad_text_raises_a_unicode_error_where_it_is():
    with pytest.raises(UnicodeEncodeError) as encoding:
        "తె\ud800లు".encode("tvx-zavuzoru")
    assert encoding.value.start == 2
    with pytest.raises(UnicodeDecodeError) as decoding:
        b"telu\x00gu".decode("tvx-zavuzoru")
    assert decoding.value.start == 4


NO_CUT_CODECS = ["tvx-zavuzoru", "tvx-tvxcode", "tvx-ansi"]


def without_cuts(codec: str, size: int) -> bytes:
    """Telugu words run together: no line end or space, only syllables."""
    words = convert(SAMPLE.replace("\n", "").replace(" ", ""), "UNICODE", CODECS[codec][0])
    return (words * (size // len(words) + 1))[:size]


def decode_in_pieces(codec: str, data: bytes, size: int) -> tuple[str, int]:
    """The text and the most bytes the decoder held meanwhile."""
    decoder = codecs.getincrementaldecoder(codec)()
    pieces, most = [], 0
    for at in range(0, len(data), size):
        pieces.append(decoder.decode(data[at : at + size]))
        held, flags = decoder.getstate()
        assert flags == 0 and data[: at + size].endswith(held)
        most = max(most, len(held))
    pieces.append(decoder.decode(b"", final=True))
    return "".join(pieces), most


@pytest.mark.parametrize("codec", NO_CUT_CODECS)
def test_a_text_without_a_space_decodes_in_any_pieces_holding_a_block(codec):
    """The decoder holds what the stream holds, about a block, rather than
    all the text since the last space: a text file copies it at every read."""
    data = without_cuts(codec, 200_000)
    whole = data.decode(codec)
    for size in (1000, 8192, 65536, len(data)):
        text, most = decode_in_pieces(codec, data, size)
        assert text == whole, size
        assert most < 16_384 or size == len(data), size
    small = data[:20_000]
    text, most = decode_in_pieces(codec, small, 1)
    assert text == small.decode(codec) and most < 16_384


def test_the_text_after_each_byte_is_the_same_however_the_bytes_came():
    """A text file's tell() feeds a new decoder byte by byte, and its seek()
    all at once: both must give the same text at each byte."""
    codec = "tvx-zavuzoru"
    words = narrow_sample(codec)
    data = b"".join(
        [without_cuts(codec, 20_000), words, without_cuts(codec, 10_000), b"\n", without_cuts(codec, 9_000)]
    )
    decoder = codecs.getincrementaldecoder(codec)()
    after = [0]
    for at in range(len(data)):
        after.append(after[-1] + len(decoder.decode(data[at : at + 1])))
    for sizes in ([300, 4000, 9000], [8191, 1, 2], [20_000, 50]):
        decoder = codecs.getincrementaldecoder(codec)()
        at = length = 0
        for size in itertools.cycle(sizes):
            length += len(decoder.decode(data[at : at + size]))
            at = min(len(data), at + size)
            assert length == after[at], (sizes, at)
            if at == len(data):
                break


@pytest.mark.parametrize("codec", NO_CUT_CODECS)
def test_a_file_without_a_space_tells_and_seeks(tmp_path, codec):
    path = tmp_path / "nocut"
    path.write_bytes(without_cuts(codec, 100_000))
    whole = path.read_bytes().decode(codec)
    for chunk, size in itertools.product((8192, 1000, 77), (1, 5000, 12_345, 30_000)):
        with open(path, encoding=codec, newline="") as text:
            text._CHUNK_SIZE = chunk  # type: ignore[attr-defined]  # the bytes read at a time
            before = text.read(size)
            position = text.tell()
            after = text.read(7000)
            text.seek(position)
            assert text.read(7000) == after, (chunk, size)
            assert before + after == whole[: size + 7000]
    with open(path, encoding=codec, newline="") as text:
        text.read(40_000)
        text.seek(0)
        assert text.read() == whole


def test_bad_bytes_in_a_long_text_are_told_where_they_are_in_the_piece(monkeypatch):
    from tvx_didazo import _codecs

    decoder = codecs.getincrementaldecoder("tvx-zavuzoru")()
    decoder.decode(b"telugu" * 3000)
    held = decoder.getstate()[0]
    with pytest.raises(UnicodeDecodeError) as nul:
        decoder.decode(b"telu\0gu")
    assert nul.value.object == held + b"telu\0gu" and nul.value.start == len(held) + 4
    assert "NUL" in nul.value.reason
    # With nowhere to cut, the library's bound (lowered here) is refused.
    monkeypatch.setattr(_codecs, "_MAX_UNCUT_BYTES", 4096)
    decoder = codecs.getincrementaldecoder("tvx-zavuzoru")()
    data = b"telugu " + b"k" * 20_000
    with pytest.raises(UnicodeDecodeError, match="no line end, space or syllable boundary") as no_cut:
        for at in range(0, len(data), 2000):
            decoder.decode(data[at : at + 2000])
    assert no_cut.value.object[no_cut.value.start :].strip(b"k") == b""
    assert decoder.decode(b"telugu", final=True) == "తెలుగు"
