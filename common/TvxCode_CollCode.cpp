#include "common/TvxCode_CollCode.h"

namespace tvx {

void TvxCode_CollCode::AddEntries(const WordRow* rows, std::size_t count) {
    table_.AddRows(rows, count, kBothDirections, kOrdered);
    writerCompile_.Invalidate();
}

// The module object is not const; the dispatch is only a cache of the
// table, made once.
const CompiledStepWriter<char16_t>& TvxCode_CollCode::Writer() const {
    writerCompile_.Ensure([this] { const_cast<TvxCode_CollCode*>(this)->writer_.Compile(table_); });
    return writer_;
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
    const int consumed = Writer().Write(
        code, length, out, capacity,
        [this](const unsigned char* at, Piece<char16_t>& piece) { return WriteUnit(at, piece); });
    if constexpr (kCheckLookups) {
        CheckWriterAgainstReference("COLLCODE writer", code, length, out, capacity, consumed,
                                    [this](const unsigned char* c, int l, char16_t* o, int n) {
                                        return WriteTextReference(c, l, o, n);
                                    });
    }
    return consumed;
}

bool TvxCode_CollCode::WriteUtf8(const unsigned char* code, int length, std::string& out) const {
    return WriteUtf8Checked(
        "COLLCODE writer to UTF-8", Writer(), code, length, out,
        [this](const unsigned char* at, Piece<char16_t>& piece) { return WriteUnit(at, piece); },
        [this](const unsigned char* c, int l, char16_t* o, int n) {
            return WriteTextReference(c, l, o, n);
        });
}

int TvxCode_CollCode::WriteTextReference(const unsigned char* code, int length, char16_t* out,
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
