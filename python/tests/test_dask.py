"""tvx_didazo.dask on a LocalCluster of two worker processes: the corpus
comes out byte-identical to `tvx convert`, bad files do not stop the others,
and a worker killed during the job leaves nothing half-written."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

dask_bag = pytest.importorskip("dask.bag")
distributed = pytest.importorskip("distributed")

import tvx_didazo  # noqa: E402
from tvx_didazo.dask import convert_bag, convert_files  # noqa: E402

PAIRS = [("UNICODE", "ISO15919"), ("UNICODE", "BRAILLE"), ("UNICODE", "ANSI")]


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None) as cluster:
        with distributed.Client(cluster) as connected:
            yield connected


@pytest.fixture(scope="module")
def corpus(tmp_path_factory, hunspell_words) -> list[Path]:
    folder = tmp_path_factory.mktemp("corpus")
    paths = []
    for index in range(6):
        words = hunspell_words[index * 9000 : (index + 1) * 9000]
        lines = [" ".join(words[i : i + 12]) for i in range(0, len(words), 12)]
        text = "\n".join(lines) + ("\n" if index % 2 else "")  # with and without a last line end
        path = folder / f"part{index}.txt"
        path.write_text(text, encoding="utf-8")
        paths.append(path)
    return paths


def leftovers(folder: Path) -> list[str]:
    return sorted(name for name in os.listdir(folder) if name.endswith(".part"))


@pytest.mark.parametrize("source, target", PAIRS)
def test_the_corpus_is_what_tvx_convert_gives(client, corpus, tmp_path, tvx_convert, source, target):
    out = tmp_path / "out"
    results = convert_files(corpus, out, source, target, client=client, block_size=64 << 10)
    assert [r.error for r in results] == [None] * len(corpus)
    for path, result in zip(corpus, results):
        expected = tvx_convert(path, source, target)
        assert (out / path.name).read_bytes() == expected, path.name
        assert (result.bytes_in, result.bytes_out) == (path.stat().st_size, len(expected))
    assert leftovers(out) == []


def test_a_bad_file_does_not_stop_the_others(client, corpus, tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_bytes("తెలుగు\n".encode() * 100 + b"\xff\xfe\n")
    missing = tmp_path / "missing.txt"
    out = tmp_path / "out"
    results = convert_files([corpus[0], bad, missing, corpus[1]], out, "UNICODE", "ZAVUZORU", client=client)
    assert [r.ok for r in results] == [True, False, False, True]
    assert "UTF-8" in results[1].error and "1900" in results[1].error
    assert "No such file" in results[2].error
    assert sorted(os.listdir(out)) == [corpus[0].name, corpus[1].name]


def test_bad_arguments_raise_before_anything_starts(tmp_path, corpus):
    with pytest.raises(ValueError, match="Invalid output format"):
        convert_files(corpus, tmp_path / "out", "UNICODE", "NOSUCH")
    with pytest.raises(TypeError, match="unknown option"):
        convert_files(corpus, tmp_path / "out", "UNICODE", "BRAILLE", nemth=True)
    with pytest.raises(ValueError, match="both be written"):
        convert_files([corpus[0], corpus[0]], tmp_path / "out", "UNICODE", "BRAILLE")
    assert not (tmp_path / "out").exists()


def test_a_killed_worker_makes_the_job_retry(client, hunspell_words, tmp_path, tvx_convert):
    big = tmp_path / "big.txt"
    big.write_text(("\n".join(hunspell_words) + "\n") * 4, encoding="utf-8")
    out = tmp_path / "out"
    killed = []
    caught_writing = []

    def kill_the_worker_writing():
        pids = client.run(os.getpid)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not killed:
            parts = leftovers(out) if out.is_dir() else []
            try:
                writing = bool(parts) and out.joinpath(parts[0]).stat().st_size > 0
            except FileNotFoundError:  # renamed in the meantime
                writing = False
            if writing:
                caught_writing.append(parts[0])
                for address, keys in client.processing().items():
                    if keys:
                        os.kill(pids[address], signal.SIGKILL)
                        killed.append(pids[address])
            time.sleep(0.005)

    killer = threading.Thread(target=kill_the_worker_writing)
    killer.start()
    # Small blocks keep the task busy long enough to be caught writing.
    results = convert_files([big], out, "UNICODE", "ISO15919", client=client, block_size=4096)
    killer.join()
    assert killed, "the task ended before a worker could be killed"
    assert results[0].error is None
    assert (out / "big.txt").read_bytes() == tvx_convert(big, "UNICODE", "ISO15919")
    assert leftovers(out) == []  # the killed attempt's part file went too
    assert caught_writing[0] not in os.listdir(out)
    client.wait_for_workers(2, timeout=60)


def test_convert_bag(client, hunspell_words):
    texts = hunspell_words[:5000]
    bag = dask_bag.from_sequence(texts, npartitions=8)
    converted = convert_bag(bag, "UNICODE", "BRAILLE", nemeth=True).compute()
    converter = tvx_didazo.Converter("UNICODE", "BRAILLE", nemeth=True)
    assert converted == [converter(text) for text in texts]


def test_the_command(client, corpus, tmp_path, tvx_convert):
    out = tmp_path / "out"
    bad = tmp_path / "bad.txt"
    bad.write_bytes(b"a\0b")
    command = [sys.executable, "-m", "tvx_didazo.dask", "--from", "unicode", "--to", "iso15919"]
    done = subprocess.run(
        [*command, "--scheduler", client.scheduler.address, str(out), str(corpus[0]), str(bad)],
        capture_output=True,
        text=True,
    )
    assert done.returncode == 1
    assert done.stdout == ""
    assert f"{bad}: " in done.stderr and "NUL" in done.stderr
    assert "1 of 2 files converted" in done.stderr
    assert (out / corpus[0].name).read_bytes() == tvx_convert(corpus[0], "UNICODE", "ISO15919")
    usage = subprocess.run([*command[:5], "--to", "NOSUCH", str(out), str(corpus[0])], capture_output=True, text=True)
    assert usage.returncode == 2 and "Invalid output format" in usage.stderr


def test_foreign_text_through_the_cluster(client, tmp_path):
    from conftest import REPOSITORY

    mixed = REPOSITORY / "tests" / "data" / "foreign_mixed.txt"
    text = mixed.read_text(encoding="utf-8")
    for target in ("ISO15919", "ANSI"):
        out = tmp_path / target
        [result] = convert_files([mixed], out, "UNICODE", target, client=client)
        expected, lost = tvx_didazo.Converter("UNICODE", target).convert_counting(text)
        assert (out / mixed.name).read_bytes() == (expected.encode() if isinstance(expected, str) else expected)
        assert result.foreign_dropped == lost
