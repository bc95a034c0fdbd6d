#!/usr/bin/env python3
"""Throughput of the Python package: tvx_didazo.Converter on N threads against
one thread, and against a pure-Python loop that calls the shared library's
TvxConvert export through ctypes.

Run with the Python that has the package installed (see README, "Python"):

    .venv/bin/python bench/python_threads.py --library build/libtvx_didazo.so

The text is the hunspell-te word list, twelve words to a line, in chunks of
--chunk-lines lines; figures are MB of UTF-8 input per second, best of
--repeat runs.
"""

from __future__ import annotations

import argparse
import ctypes
import os
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import tvx_didazo

HUNSPELL_TE = Path("/usr/share/hunspell/te_IN.dic")
ROOT = Path(__file__).resolve().parent.parent


def load_chunks(megabytes: float, chunk_lines: int) -> list[str]:
    lines = HUNSPELL_TE.read_text(encoding="utf-8").splitlines()[1:]
    words = [line.split("/")[0].strip() for line in lines if line.strip()]
    text_lines = [" ".join(words[i : i + 12]) + "\n" for i in range(0, len(words), 12)]
    wanted = int(megabytes * 1e6)
    chunks, size, index = [], 0, 0
    while size < wanted:
        chunk = "".join(text_lines[(index + k) % len(text_lines)] for k in range(chunk_lines))
        chunks.append(chunk)
        size += len(chunk.encode("utf-8"))
        index += chunk_lines
    return chunks


def ctypes_converter(library: Path, source: str, target: str):
    """A pure-Python loop body over TvxConvert: UTF-16 in, size query, convert."""
    lib = ctypes.CDLL(str(library))
    lib.TvxConvert.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.TvxConvert.restype = ctypes.c_int
    wide_out = tvx_didazo.Format(target) in {tvx_didazo.Format.UNICODE, tvx_didazo.Format.COLLCODE, tvx_didazo.Format.ISO15919}
    source_name, target_name = source.encode(), target.encode()

    def convert(text: str):
        data = text.encode("utf-16-le") + b"\0\0"
        capacity = lib.TvxConvert(data, source_name, None, target_name, 0)
        unit = 2 if wide_out else 1
        output = ctypes.create_string_buffer(capacity * unit)
        length = lib.TvxConvert(data, source_name, output, target_name, capacity)
        raw = output.raw[: length * unit]
        return raw.decode("utf-16-le") if wide_out else raw

    return convert


def best_rate(run, chunks: list[str], repeat: int) -> float:
    megabytes = sum(len(chunk.encode("utf-8")) for chunk in chunks) / 1e6
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        run(chunks)
        best = min(best, time.perf_counter() - start)
    return megabytes / best


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--library", type=Path, default=ROOT / "build" / "libtvx_didazo.so")
    parser.add_argument("--from", dest="source", default="UNICODE")
    parser.add_argument("--to", dest="target", default="ISO15919")
    parser.add_argument("--megabytes", type=float, default=24.0)
    parser.add_argument("--chunk-lines", type=int, default=200)
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    chunks = load_chunks(args.megabytes, args.chunk_lines)
    converter = tvx_didazo.Converter(args.source, args.target)
    through_ctypes = ctypes_converter(args.library, args.source, args.target)
    assert through_ctypes(chunks[0]) == converter(chunks[0]), "the export and the package disagree"

    def one_thread(items):
        for chunk in items:
            converter(chunk)

    pool = ThreadPoolExecutor(max_workers=args.threads)

    def threads(items):
        # The threads take the next chunk from one shared iterator and convert
        # it with the one shared Converter.
        shared = iter(items)
        for _ in pool.map(one_thread, [shared] * args.threads):
            pass

    def ctypes_loop(items):
        for chunk in items:
            through_ctypes(chunk)

    size = sum(len(chunk.encode("utf-8")) for chunk in chunks) / 1e6
    print(f"{args.source} -> {args.target}, {size:.1f} MB in {len(chunks)} chunks of {args.chunk_lines} lines, "
          f"{os.cpu_count()} cores, best of {args.repeat}")
    single = best_rate(one_thread, chunks, args.repeat)
    multi = best_rate(threads, chunks, args.repeat)
    loop = best_rate(ctypes_loop, chunks, args.repeat)
    pool.shutdown()
    print(f"  Converter, {args.threads} threads    {multi:7.1f} MB/s  ({multi / single:.1f}x one thread)")
    print(f"  Converter, 1 thread      {single:7.1f} MB/s")
    print(f"  ctypes loop on TvxConvert {loop:6.1f} MB/s  (one thread is {single / loop:.1f}x this)")


if __name__ == "__main__":
    main()
