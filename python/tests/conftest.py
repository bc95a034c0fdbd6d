"""Shared fixtures: the hunspell-te words and the tvx command-line tool
(TVX_CLI, or build/tvx of this clone) that the package is checked against."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
HUNSPELL_TE = Path("/usr/share/hunspell/te_IN.dic")


@pytest.fixture(scope="session")
def hunspell_words() -> list[str]:
    if not HUNSPELL_TE.is_file():
        pytest.skip("hunspell-te is not installed (scripts/install-deps python)")
    lines = HUNSPELL_TE.read_text(encoding="utf-8").splitlines()[1:]  # the first line is the count
    return [word for word in (line.split("/")[0].strip() for line in lines) if word]


@pytest.fixture(scope="session")
def tvx_cli() -> Path:
    cli = Path(os.environ.get("TVX_CLI", REPOSITORY / "build" / "tvx"))
    if not os.access(cli, os.X_OK):
        pytest.skip(f"no tvx at {cli}: build it (scripts/build) or set TVX_CLI")
    return cli


@pytest.fixture(scope="session")
def tvx_convert(tvx_cli: Path):
    """`tvx convert` of a file, as bytes."""

    def run(path: Path, from_format: str, to_format: str, *options: str) -> bytes:
        return subprocess.run(
            [str(tvx_cli), *options, "convert", "--from", from_format, "--to", to_format, str(path)],
            check=True,
            capture_output=True,
        ).stdout

    return run


# The streamed conversion (StreamConverter, and tvx convert on it) does not
# yet write the foreign text that the whole-text conversion keeps: with
# TVX_KEY_FOREIGN=KEEP it drops it, and it writes the reader's marks for
# unmappable characters (0xFF bytes) into TVXCODE output. The tests below
# hold the package's streamed paths (codecs, Dask) and tvx convert to the
# whole-text result; they are expected to fail until the streamed
# conversion carries foreign text.
streamed_foreign_text = pytest.mark.xfail(
    reason="the streamed conversion does not carry foreign text yet", strict=False
)
