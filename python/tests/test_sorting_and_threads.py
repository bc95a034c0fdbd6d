"""Sort keys against compare, and threads against one thread."""

from __future__ import annotations

import functools
import random
from concurrent.futures import ThreadPoolExecutor

from hypothesis import given, settings
from hypothesis import strategies as st

import tvx_didazo
from tvx_didazo import Converter, compare, sort_key


def sign(value: int) -> int:
    return (value > 0) - (value < 0)


@functools.lru_cache(maxsize=None)
def word_sample(count: int = 3000) -> list[str]:
    from conftest import HUNSPELL_TE

    lines = HUNSPELL_TE.read_text(encoding="utf-8").splitlines()[1:]
    words = [line.split("/")[0].strip() for line in lines if line.strip()]
    return random.Random(14).sample(words, count)


def test_sorting_by_key_is_sorting_by_compare(hunspell_words):
    words = word_sample()
    by_key = sorted(words, key=sort_key)
    by_compare = sorted(words, key=functools.cmp_to_key(compare))
    assert [sort_key(w) for w in by_key] == [sort_key(w) for w in by_compare]
    for before, after in zip(by_key, by_key[1:]):
        assert compare(before, after) <= 0


@settings(max_examples=300, deadline=None)
@given(st.data())
def test_keys_order_pairs_as_compare_does(data):
    words = word_sample()
    a = data.draw(st.sampled_from(words) | st.text(alphabet="అఆకగచటతనమయరలవసహాిీుూెేొోంః్ ", max_size=8))
    b = data.draw(st.sampled_from(words) | st.just(a))
    assert sign((sort_key(a) > sort_key(b)) - (sort_key(a) < sort_key(b))) == compare(a, b)


def test_keys_and_compare_across_formats():
    word = "తెలుగు"
    assert compare(word, b"telugu", "UNICODE", "ZAVUZORU") == 0
    assert sort_key(b"telugu", "ZAVUZORU") == sort_key(word)
    assert compare("అమ్మ", "ఆవు") == -1 and compare("ఆవు", "అమ్మ") == 1
    assert compare(b"Avu", b"amma", "zavuzoru") == 1  # format_b follows format_a


def test_threads_give_what_one_thread_gives(hunspell_words):
    chunks = [" ".join(hunspell_words[i : i + 500]) for i in range(0, 60000, 500)]
    converters = [Converter("UNICODE", target) for target in ("ISO15919", "BRAILLE", "ANSI", "TVXCODE")]
    back = Converter("ISO15919", "UNICODE")
    expected = [[converter(chunk) for chunk in chunks] for converter in converters]
    expected_keys = [sort_key(chunk) for chunk in chunks]
    expected_back = [back(text) for text in expected[0]]

    def job(index: int):
        chunk = chunks[index]
        return (
            [converter(chunk) for converter in converters],
            sort_key(chunk),
            back(expected[0][index]),
            compare(chunk, chunks[index - 1]),
        )

    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(job, range(len(chunks))))
    for index, (outputs, key, text, order) in enumerate(results):
        assert outputs == [column[index] for column in expected]
        assert key == expected_keys[index] and text == expected_back[index]
        assert order == compare(chunks[index], chunks[index - 1])


def test_date_names_in_threads():
    dates = [f"{day}day, {n} March 2018" for n, day in enumerate(["Mon", "Tues", "Wednes", "Thurs"] * 50)]
    one = [tvx_didazo.date_names(d) for d in dates]
    with ThreadPoolExecutor(max_workers=8) as pool:
        assert list(pool.map(tvx_didazo.date_names, dates)) == one
