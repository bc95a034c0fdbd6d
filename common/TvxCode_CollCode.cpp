#include "common/TvxCode_CollCode.h"

namespace tvx {

void TvxCode_CollCode::AddEntries(const WordRow* rows, std::size_t count) {
    table_.AddRows(rows, count, kBothDirections, kOrdered);
}

int TvxCode_CollCode::WriteUnit(const unsigned char* code, Piece<char16_t>& out) const {
    if (const auto* row = table_.FindForward(code)) {
        out.append(row->target());
        return row->fromLength;
    }
    return StepFallback(code, out);
}

int TvxCode_CollCode::ReadUnit(const char16_t* text, Piece<unsigned char>& out) const {
    if (const auto* row = table_.FindReverse(text)) {
        out.append(row->target());
        return row->fromLength;
    }
    return StepFallback(text, out);
}

int TvxCode_CollCode::WriteText(const unsigned char* code, int length, char16_t* out,
                                int capacity) const {
    return RunDriver(
        code, length, out, capacity,
        [this](const unsigned char* at, Piece<char16_t>& piece) { return WriteUnit(at, piece); });
}

int TvxCode_CollCode::ReadText(const char16_t* text, int length, unsigned char* out, int capacity,
                               ForeignText* foreign) const {
    return RunDriver(
        text, length, out, capacity,
        [this](const char16_t* at, Piece<unsigned char>& piece) { return ReadUnit(at, piece); },
        foreign);
}

}  // namespace tvx
