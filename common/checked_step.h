// A compiled reader step and the reference step it stands for: under
// kCheckLookups both run, the reference on a piece of its own, and must
// consume as much, append the same units and drop alike.
#pragma once

#include <cstddef>

#include "common/conversion.h"
#include "common/lookup_check.h"

namespace tvx {

// compiled(piece) and reference(piece) append to the piece and return the
// units consumed.
template <class Unit, class Compiled, class Reference>
int CheckedStep(const char* where, Piece<Unit>& piece, Compiled&& compiled, Reference&& reference) {
    if constexpr (kCheckLookups) {
        const int before = piece.length();
        const bool droppedBefore = piece.dropped();
        const int consumed = compiled(piece);
        Piece<Unit> expected;
        const int expectedConsumed = reference(expected);
        if (consumed != expectedConsumed ||
            piece.view().substr(std::size_t(before)) != expected.view() ||
            piece.dropped() != (droppedBefore || expected.dropped())) {
            LookupMismatch(where);
        }
        return consumed;
    }
    return compiled(piece);
}

}  // namespace tvx
