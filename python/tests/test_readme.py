"""The README's Python section runs as written: each example line whose
comment is a Python value gives that value, and the Dask examples convert
the files they name."""

from __future__ import annotations

import ast
import re
import shutil
import subprocess
import sys

from conftest import REPOSITORY


def python_section() -> str:
    text = (REPOSITORY / "README.md").read_text(encoding="utf-8")
    return text[text.index("## Python\n") :].split("\n## ", 1)[0]


def blocks(kind: str) -> list[str]:
    return re.findall(rf"```{kind}\n(.*?)```", python_section(), re.S)


def stated_value(comment: str):
    """The value a comment states, or None: "'ā  lō '", "-1", "b'#12' (...)"."""
    for candidate in (comment, comment.split(" (")[0]):
        try:
            return ast.literal_eval(candidate)
        except (ValueError, SyntaxError):
            continue
    return None


def test_the_examples_give_the_values_their_comments_state():
    namespace: dict = {}
    checked = 0
    for line in blocks("python")[0].splitlines():
        code, _, comment = line.partition("  # ")
        expected = stated_value(comment.strip()) if comment else None
        if expected is None or "=" in code.split("(")[0]:
            exec(code, namespace)
            continue
        assert eval(code, namespace) == expected, code
        checked += 1
    assert checked >= 10


def test_the_dask_examples_run_in_a_clone(tmp_path):
    shutil.copytree(REPOSITORY / "samples", tmp_path / "samples")
    shell = blocks("sh")[1].replace(".venv/bin/python", sys.executable)
    subprocess.run(["bash", "-e", "-c", shell], cwd=tmp_path, check=True, capture_output=True)
    assert sorted(p.name for p in (tmp_path / "out" / "latin").iterdir()) == ["a.txt", "b.txt"]
    script = tmp_path / "corpus.py"
    script.write_text(blocks("python")[1], encoding="utf-8")
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, check=True, capture_output=True, text=True)
    assert done.stdout.splitlines()[-1] == "['amma', 'āvu']"
    assert (tmp_path / "out" / "braille" / "a.txt").stat().st_size > 0
