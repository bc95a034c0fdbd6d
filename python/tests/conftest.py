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

