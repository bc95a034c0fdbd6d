#include "common/normaliser.h"

#include "common/tvxcode.h"

namespace tvx {

namespace {
// Rows in order of addition; only the forward direction is looked up.
constexpr ByteRow kNormaliserRows[] = {
    {{CANDRA_A}, {A}},
    {{CANDRA_E}, {E}},
    {{CANDRA_O}, {O}},
    {{VOCALIC_L}, {LA, VOCALIC_R}},
    {{VOCALIC_LL}, {LA, VOCALIC_RR}},
    {{OM}, {OO, ANUSVARA}},
    {{NNNA}, {NA}},
    {{LLLA}, {LLA}},
    {{EE_ALT}, {EE}},
    // TSA and DZA keep their nukta: two-code keys are matched before row 12.
    {{CA, NUKTA}, {CA, NUKTA}},
    {{JA, NUKTA}, {JA, NUKTA}},
    {{NUKTA}, {}},
    {{NUMBER_TEN}, {DIGIT_1, DIGIT_0}},
    {{NUMBER_HUNDRED}, {DIGIT_1, DIGIT_0, DIGIT_0}},
    {{NUMBER_THOUSAND}, {DIGIT_1, DIGIT_0, DIGIT_0, DIGIT_0}},
    {{YYA}, {YA}},
    {{ASSAMESE_RA}, {RA}},
    {{ANUSVARA_ALT}, {ANUSVARA}},
    {{VOID_216}, {}},
    {{WA}, {VA}},
};
}  // namespace

NormaliserTable::NormaliserTable() {
    AddRows(kNormaliserRows);
}

int NormaliserTable::ReadText(const unsigned char* text, int length, unsigned char* out,
                              int capacity) const {
    return RunDriver(text, length, out, capacity,
                     [&table = *this](const unsigned char* at, Piece<unsigned char>& piece) {
                         if (at[0] >= kFirstPrintable) {
                             if (const auto* row = table.FindForward(at)) {
                                 piece.append(row->target());
                                 return int(row->fromLength);
                             }
                         }
                         // Control characters and unknown codes pass unchanged.
                         piece.push(at[0]);
                         return 1;
                     });
}

}  // namespace tvx
