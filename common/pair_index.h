// A reader step answered from the first units of its input.
//
// Most steps of the narrow readers are decided by the unit they start at
// and the one after it: which key is there, how long it is, what codes it
// gives. A pair index keeps that answer for every pair (one entry for a
// first unit whose answer does not depend on the second), made once, when
// the reader first reads, by asking the reader's own rules; a pair whose answer hangs on the unit
// after it (a consonant's key and the virama key) keeps an answer for every
// third unit. A step whose answer needs more of the input, or that does
// more than append codes, is left undecided and taken by the reader's step.
//
// RunPairIndexed is the driver loop with that shortcut: a decided step is
// written straight to the output, any other goes through the step and a
// piece, as in RunDriver; the output and the units consumed are those of
// RunDriver with the same step.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/conversion.h"
#include "common/lookup_check.h"
#include "common/tvxcode.h"

namespace tvx {

struct PairAnswer {
    static constexpr int kCodes = 4;
    static constexpr std::uint8_t kByThirdUnit = 0xFF;
    std::uint8_t consumed = 0;  // 0: undecided; kByThirdUnit: see thirdBlock
    std::uint8_t length = 0;    // codes written
    std::uint16_t thirdBlock = 0;
    unsigned char codes[kCodes]{};

    // An answer of `consumed` units writing `codes`, or undecided where the
    // codes do not fit.
    static PairAnswer Of(int consumed, std::basic_string_view<unsigned char> codes) {
        return Of(consumed, codes, std::basic_string_view<unsigned char>());
    }
    // The same for `codes` followed by `more`, without putting them together first.
    static PairAnswer Of(int consumed, std::basic_string_view<unsigned char> codes,
                         std::basic_string_view<unsigned char> more) {
        PairAnswer answer;
        if (codes.size() > std::size_t(kCodes) ||
            more.size() > std::size_t(kCodes) - codes.size() || consumed <= 0 || consumed > 3) {
            return answer;
        }
        const std::size_t length = codes.size() + more.size();
        answer.consumed = static_cast<std::uint8_t>(consumed);
        answer.length = static_cast<std::uint8_t>(length);
        // Gathered in a word and stored once: the answer is read back whole
        // at once, which byte stores would hold up.
        if constexpr (std::endian::native == std::endian::little) {
            std::uint32_t packed = 0;
            for (std::size_t i = 0; i < codes.size(); ++i) {
                packed |= std::uint32_t(codes[i]) << (8 * i);
            }
            for (std::size_t i = 0; i < more.size(); ++i) {
                packed |= std::uint32_t(more[i]) << (8 * (codes.size() + i));
            }
            std::memcpy(answer.codes, &packed, sizeof packed);
        } else {
            unsigned char gathered[kCodes]{};
            for (std::size_t i = 0; i < codes.size(); ++i) gathered[i] = codes[i];
            for (std::size_t i = 0; i < more.size(); ++i) gathered[codes.size() + i] = more[i];
            std::memcpy(answer.codes, gathered, sizeof gathered);
        }
        return answer;
    }
    // The same for `codes` followed by one code.
    static PairAnswer Of(int consumed, std::basic_string_view<unsigned char> codes,
                         unsigned char more) {
        return Of(consumed, codes, {&more, 1});
    }
    // The answer of a decider that needs the third unit.
    static PairAnswer ByThirdUnit() {
        PairAnswer answer;
        answer.consumed = kByThirdUnit;
        return answer;
    }
    bool decided() const { return consumed != 0; }
    friend bool operator==(const PairAnswer& a, const PairAnswer& b) {
        return std::memcmp(&a, &b, sizeof(PairAnswer)) == 0;
    }
};

// What StepFallback does that a pair decides: a printable character is
// dropped; a control character is a piece of its own when no control
// character follows it. A longer run is left to the step.
inline PairAnswer FallbackPairAnswer(unsigned char first, int second) {
    if (first >= kFirstPrintable) return PairAnswer::Of(1, {});
    if (first == 0 || second < 0 || (second != 0 && second < int(kFirstPrintable))) return {};
    return PairAnswer::Of(1, {&first, 1});
}

class PairIndex {
  public:
    // decide(first, second, third) -> PairAnswer: the step's answer at an
    // input that starts with the units given, whatever follows them; -1 is
    // a unit not known. It is asked first with the first unit alone, which
    // spares the rest where that decides, then with each second unit, where
    // it may answer ByThirdUnit(), to be asked again for every third unit.
    template <class Decide>
    void Build(Decide&& decide) {
        answers_.clear();
        thirds_.clear();
        answers_.reserve(64 * 256);
        for (unsigned first = 0; first < 256; ++first) {
            const auto f = static_cast<unsigned char>(first);
            const PairAnswer alone = decide(f, -1, -1);
            if (alone.decided() && alone.consumed != PairAnswer::kByThirdUnit) {
                head_[first] = {static_cast<std::uint32_t>(answers_.size()), 0u};
                answers_.push_back(alone);
                std::fill_n(consumed_.begin() + (first << 8), 256, alone.consumed);
                continue;
            }
            std::array<PairAnswer, 256> row;
            for (unsigned second = 0; second < 256; ++second) {
                const auto s = static_cast<unsigned char>(second);
                PairAnswer answer = decide(f, s, -1);
                if (answer.consumed == PairAnswer::kByThirdUnit) {
                    answer = ThirdBlock(f, s, decide);
                }
                row[second] = answer;
            }
            bool same = true;
            for (const PairAnswer& answer : row) same = same && answer == row[0];
            head_[first] = {static_cast<std::uint32_t>(answers_.size()), same ? 0u : 0xFFu};
            answers_.insert(answers_.end(), row.begin(), same ? row.begin() + 1 : row.end());
            for (unsigned second = 0; second < 256; ++second) {
                consumed_[first << 8 | second] = row[second].consumed;
            }
        }
    }

    // The units a decided pair consumes at the input, 0 where undecided,
    // kByThirdUnit where the third unit decides. The loop's next position
    // hangs on this alone, so it takes one load, apart from the codes.
    int ConsumedAt(const unsigned char* input) const {
        return consumed_[std::size_t(input[0]) << 8 | input[1]];
    }

    // The answer at an input whose first unit is not its terminator.
    const PairAnswer& At(const unsigned char* input) const {
        const Head head = head_[input[0]];
        // A first unit that decides alone masks the second unit away, so
        // no branch tells the two kinds apart.
        return answers_[head.base + (input[1] & head.mask)];
    }
    // The answer by the third unit, for a pair whose answer says so (its
    // second unit is then no terminator).
    const PairAnswer& ByThird(const PairAnswer& pair, const unsigned char* input) const {
        return thirds_[std::size_t(pair.thirdBlock) * 256 + input[2]];
    }

  private:
    template <class Decide>
    PairAnswer ThirdBlock(unsigned char first, unsigned char second, Decide& decide) {
        // Past the terminator there is no third unit; and a block number
        // must fit its field.
        if (second == 0 || thirds_.size() / 256 > 0xFFFF) return {};
        PairAnswer pair = PairAnswer::ByThirdUnit();
        pair.thirdBlock = static_cast<std::uint16_t>(thirds_.size() / 256);
        for (int third = 0; third < 256; ++third) {
            PairAnswer answer = decide(first, second, third);
            if (answer.consumed == PairAnswer::kByThirdUnit) answer = {};
            thirds_.push_back(answer);
        }
        return pair;
    }

    struct Head {
        std::uint32_t base = 0;
        std::uint32_t mask = 0;
    };
    std::array<Head, 256> head_{};
    std::vector<PairAnswer> answers_ = std::vector<PairAnswer>(1);
    std::vector<PairAnswer> thirds_;
    std::vector<std::uint8_t> consumed_ = std::vector<std::uint8_t>(256 * 256, 0);
};

// RunDriver without foreign text, taking decided steps from `index` while
// `shortcutOpen()` holds (a step that holds text back closes it).
template <class Step, class Finish, class Gate>
int RunPairIndexed(const PairIndex& index, const unsigned char* input, int length,
                   unsigned char* output, int capacity, Step&& step, Finish&& finish,
                   Gate&& shortcutOpen) {
    if (capacity <= 0) return 0;
    output[0] = 0;
    const int n = EffectiveLength(input, length);
    int position = 0;
    int written = 0;
    Piece<unsigned char> piece;
    while (position < n) {
        int decided = index.ConsumedAt(input + position);
        if (decided != 0 && written + PairAnswer::kCodes < capacity && shortcutOpen()) {
            const PairAnswer* answer = &index.At(input + position);
            if (decided == PairAnswer::kByThirdUnit) {
                answer = &index.ByThird(*answer, input + position);
                decided = answer->consumed;
            }
            if (decided != 0) {
                // All the codes at once: the ones past the answer's are
                // overwritten by the next piece or the terminator, or left
                // past the terminator.
                std::memcpy(output + written, answer->codes, PairAnswer::kCodes);
                written += answer->length;
                // A branch with a constant on each side, not an add: the
                // processor runs ahead on the guess of a one-unit step
                // instead of waiting for the answer's load.
                if (decided == 1) [[likely]] {
                    ++position;
                } else if (decided == 2) {
                    position += 2;
                } else {
                    position += 3;
                }
                continue;
            }
        }
        piece.clear();
        int consumed = step(input + position, piece);
        if (consumed <= 0) consumed = 1;  // never loop in place
        const int pieceLength = piece.length();
        if (written + pieceLength + 1 > capacity) break;
        CopyUnits(piece.data(), pieceLength, output + written);
        written += pieceLength;
        position += consumed;
    }
    piece.clear();
    finish(piece);
    if (!piece.empty() && written + piece.length() + 1 <= capacity) {
        CopyUnits(piece.data(), piece.length(), output + written);
        written += piece.length();
    }
    output[written] = 0;
    return position;
}

template <class Step>
int RunPairIndexed(const PairIndex& index, const unsigned char* input, int length,
                   unsigned char* output, int capacity, Step&& step) {
    return RunPairIndexed(
        index, input, length, output, capacity, step, [](Piece<unsigned char>&) {},
        [] { return true; });
}

// Under kCheckLookups, compares a shortcut loop's output and consumption
// with what reference(out) writes and returns: the driver loop over the
// reference step.
template <class Reference>
void CheckPairIndexed(const char* where, const unsigned char* output, int consumed, int capacity,
                      Reference&& reference) {
    if constexpr (kCheckLookups) {
        std::vector<unsigned char> expected(capacity > 0 ? std::size_t(capacity) : 1, 0);
        const int expectedConsumed = reference(expected.data());
        if (expectedConsumed != consumed ||
            (capacity > 0 && std::basic_string_view<unsigned char>(expected.data()) !=
                                 std::basic_string_view<unsigned char>(output))) {
            LookupMismatch(where);
        }
    } else {
        (void)where, (void)output, (void)consumed, (void)capacity, (void)reference;
    }
}

}  // namespace tvx
