"""The codecs: whole texts, chunked (incremental) texts, files."""

from __future__ import annotations

import codecs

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


@pytest.mark.parametrize("codec", ["tvx-zavuzoru", "tvx-tvxcode", "tvx-ansi"])
def test_a_decoder_fed_byte_by_byte_without_a_cut_gives_the_whole_text(codec, monkeypatch):
    """The bytes held while no cut comes grow in place: each call looks at
    the new bytes only, rather than copying all that is held (which made a
    long text without a cut take time in the square of its length)."""
    from tvx_didazo import _codecs

    run = convert("తెలుగు" * 4000, "UNICODE", CODECS[codec][0])
    data = run + b"\n" + run
    held: list[object] = []
    search = _codecs._core.last_stream_cut

    def searching(source, pending, start=0):
        held.append(pending is held[0] if held else pending)
        return search(source, pending, start)

    monkeypatch.setattr(_codecs._core, "last_stream_cut", searching)
    decoder = codecs.getincrementaldecoder(codec)()
    pieces = [decoder.decode(data[i : i + 1]) for i in range(len(data))]
    assert decoder.getstate() == (run, 0)
    pieces.append(decoder.decode(b"", final=True))
    assert "".join(pieces) == data.decode(codec)
    assert held[1:] == [True] * (len(data) - 1)
