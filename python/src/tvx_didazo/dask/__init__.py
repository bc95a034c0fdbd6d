"""Corpus conversion on a Dask cluster.

`convert_files` converts each file as one task, streaming it in blocks with
the library's own cut rules (memory stays small whatever the file's size) and
writing each output atomically: a file appears in the output folder whole or
not at all. `convert_bag` maps a `dask.bag` of texts.

Needs Debian's python3-dask and python3-distributed. From a shell:
``python3 -m tvx_didazo.dask --from F --to T [--scheduler ADDRESS] OUT_DIR FILE...``
"""

from __future__ import annotations

import contextlib
import glob
import os
import sys
import uuid
from dataclasses import dataclass
from typing import TYPE_CHECKING, Iterator, Optional, Sequence, Union

from .. import Converter, _core
from .._options import FormatLike, format_name, properties

if TYPE_CHECKING:
    import dask.bag
    import distributed

__all__ = ["FileResult", "convert_bag", "convert_files"]

PathLike = Union[str, "os.PathLike[str]"]

DEFAULT_BLOCK_SIZE = 1 << 20


@dataclass(frozen=True)
class FileResult:
    """What became of one input file."""

    path: str  # the input
    output: Optional[str]  # the output written, None on error
    bytes_in: int  # input bytes converted
    bytes_out: int  # output bytes written
    foreign_dropped: int  # foreign characters the output format could not carry
    error: Optional[str]  # why the file was not converted, None on success

    @property
    def ok(self) -> bool:
        return self.error is None


def _part_pattern(out_path: str, job: str) -> str:
    folder, name = os.path.split(out_path)
    return os.path.join(folder, f".{glob.escape(name)}.{job}.*.part")


def _convert_file(
    path: str, out_path: str, from_name: str, to_name: str, props: dict, block_size: int, job: str
) -> FileResult:
    # A worker that died during an earlier attempt left its part file behind.
    for stale in glob.glob(_part_pattern(out_path, job)):
        with contextlib.suppress(OSError):
            os.remove(stale)
    folder, name = os.path.split(out_path)
    part = os.path.join(folder, f".{name}.{job}.{uuid.uuid4().hex}.part")
    bytes_in = bytes_out = 0
    try:
        if os.path.exists(out_path) and os.path.samefile(path, out_path):
            raise ValueError("the output would replace the input")
        stream = _core.StreamConverter(from_name, to_name, props)
        with open(path, "rb") as source, open(part, "wb") as target:
            while block := source.read(block_size):
                bytes_out += target.write(stream.write(block))
                bytes_in += len(block)
            bytes_out += target.write(stream.finish())
            target.flush()
            os.fsync(target.fileno())
        os.replace(part, out_path)
        return FileResult(path, out_path, bytes_in, bytes_out, stream.loss[0], None)
    except (OSError, ValueError) as error:
        with contextlib.suppress(OSError):
            os.remove(part)
        if isinstance(error, _core.InputError):
            message = error.args[0]  # says where: the byte offset in the file
        elif isinstance(error, OSError) and error.strerror:
            message = f"{error.strerror}: {error.filename or path}"
        else:
            message = str(error)
        return FileResult(path, None, bytes_in, 0, 0, message)


@contextlib.contextmanager
def _client(client: Optional["distributed.Client"]) -> Iterator["distributed.Client"]:
    if client is not None:
        yield client
        return
    from distributed import Client, LocalCluster

    with LocalCluster(processes=True) as cluster, Client(cluster) as own:
        yield own


def convert_files(
    paths: Sequence[PathLike],
    out_dir: PathLike,
    from_format: FormatLike,
    to_format: FormatLike,
    *,
    client: Optional["distributed.Client"] = None,
    block_size: int = DEFAULT_BLOCK_SIZE,
    progress: bool = False,
    **options: object,
) -> list[FileResult]:
    """Converts each file in `paths` into `out_dir` (same file name), one
    task per file, on `client` or on a LocalCluster started and stopped here.

    The files are read in blocks of `block_size` bytes; wide formats are
    UTF-8 in files, narrow formats raw bytes, as with ``tvx convert``. Options
    as for `tvx_didazo.Converter`. A file that cannot be converted gets its
    error in its `FileResult` and leaves no output; the others go on. A task
    whose worker dies is run again elsewhere; part files of such attempts are
    removed. With `progress`, Dask's progress bar is drawn on standard
    error until the tasks are done. Bad formats or options raise before
    anything starts.
    """
    from_name = format_name(from_format, "from_format")
    to_name = format_name(to_format, "to_format")
    Converter(from_name, to_name, **options)  # refuse bad formats and options here
    if block_size <= 0:
        raise ValueError(f"block_size must be positive, not {block_size}")
    props = properties(options)
    inputs = [os.fspath(path) for path in paths]
    out_folder = os.fspath(out_dir)
    outputs = [os.path.join(out_folder, os.path.basename(path)) for path in inputs]
    seen: dict[str, str] = {}
    for path, out_path in zip(inputs, outputs):
        if out_path in seen:
            raise ValueError(f"{seen[out_path]} and {path} would both be written to {out_path}")
        seen[out_path] = path
    os.makedirs(out_folder, exist_ok=True)
    job = uuid.uuid4().hex[:12]
    try:
        with _client(client) as active:
            futures = active.map(
                _convert_file,
                inputs,
                outputs,
                from_name=from_name,
                to_name=to_name,
                props=props,
                block_size=block_size,
                job=job,
                key=[f"tvx-convert-{job}-{i}" for i in range(len(inputs))],
                pure=False,
            )
            if progress:
                from distributed import progress as progress_bar

                # Dask draws its bar on standard output; ours goes to standard error.
                with contextlib.redirect_stdout(sys.stderr):
                    progress_bar(futures, multi=False)
            results = []
            for path, future in zip(inputs, futures):
                try:
                    results.append(future.result())
                except Exception as error:  # the task failed for good (e.g. its workers kept dying)
                    results.append(FileResult(path, None, 0, 0, 0, f"{type(error).__name__}: {error}"))
            return results
    finally:
        for out_path in outputs:
            for stale in glob.glob(_part_pattern(out_path, job)):
                with contextlib.suppress(OSError):
                    os.remove(stale)


def convert_bag(bag: "dask.bag.Bag", from_format: FormatLike, to_format: FormatLike, **options: object) -> "dask.bag.Bag":
    """A bag of the conversions of the texts in `bag` (options as for
    `tvx_didazo.Converter`; bad formats or options raise here)."""
    return bag.map(Converter(from_format, to_format, **options))
