#include "common/TvxCode_UNICODE.h"

#include <utility>

#include "common/diag_log.h"
#include "common/tvxcode.h"

namespace tvx {

namespace {
constexpr const char* kSourceUnit = "common/TvxCode_UNICODE";
constexpr int kRecordVowelKey = 25;
constexpr int kRecordVowelSignKey = 29;
constexpr int kRecordConsonantKey = 33;
constexpr int kRecordOtherKey = 37;
constexpr int kRecordUnknownGroupAdd = 41;
constexpr int kRecordUnknownGroupLookup = 142;

// Whether a key suits its group; the line that reports a misfit.
bool KeySuitsGroup(GroupSelector group, std::basic_string_view<unsigned char> code, int& line) {
    const bool vowel = !code.empty() && IsVowelCode(code[0]);
    const bool consonant = !code.empty() && IsConsonantCode(code[0]);
    switch (group) {
        case kGroupVowels:
            line = kRecordVowelKey;
            return vowel;
        case kGroupVowelSigns:
            line = kRecordVowelSignKey;
            return vowel;
        case kGroupConsonants:
            line = kRecordConsonantKey;
            return consonant;
        case kGroupOther:
            line = kRecordOtherKey;
            return !vowel && !consonant;
        default:
            return true;
    }
}

// Appends a matched row's string; returns the units it consumes.
template <class Row, class Unit>
int Take(const Row& row, Piece<Unit>& out) {
    out.append(row.target());
    return row.fromLength;
}

template <class Unit>
void CopyOut(Unit* out, std::basic_string_view<Unit> text) {
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    out[text.size()] = 0;
}
}  // namespace

CConversionByte2Word* TvxCode_UNICODE::Table(GroupSelector group) {
    return const_cast<CConversionByte2Word*>(std::as_const(*this).Table(group));
}

const CConversionByte2Word* TvxCode_UNICODE::Table(GroupSelector group) const {
    switch (group) {
        case kGroupVowels:
            return &vowels_;
        case kGroupVowelSigns:
            return &vowelSigns_;
        case kGroupConsonants:
            return &consonants_;
        case kGroupOther:
            return &other_;
        case kGroupSpecial:
            return &special_;
        default:
            return nullptr;
    }
}

void TvxCode_UNICODE::Add(GroupSelector group, std::basic_string_view<unsigned char> code,
                          std::u16string_view text, int direction) {
    CConversionByte2Word* table = Table(group);
    if (!table) {
        ReportAssert(kSourceUnit, kRecordUnknownGroupAdd, 0);
        return;
    }
    int line = 0;
    if (!KeySuitsGroup(group, code, line)) ReportAssert(kSourceUnit, line, 0);
    table->Add(code, text, direction, kOrdered);
}

void TvxCode_UNICODE::AddEntry(GroupSelector group, const unsigned char* code, const char16_t* text,
                               int direction) {
    const auto codeView = code ? std::basic_string_view<unsigned char>(code)
                               : std::basic_string_view<unsigned char>();
    const auto textView = text ? std::u16string_view(text) : std::u16string_view();
    Add(group, codeView, textView, direction);
}

void TvxCode_UNICODE::AddEntries(GroupSelector group, const WordRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        Add(group, rows[i].key.view(), rows[i].value.view(), kBothDirections);
}

int TvxCode_UNICODE::LookupCode(GroupSelector group, const unsigned char* code,
                                char16_t* out) const {
    const CConversionByte2Word* table = Table(group);
    if (!table) {
        CopyOut(out, std::u16string_view());
        return 0;
    }
    return table->LookupForward(code, out);
}

int TvxCode_UNICODE::LookupText(GroupSelector group, const char16_t* text,
                                unsigned char* out) const {
    const CConversionByte2Word* table = Table(group);
    if (!table) {
        ReportAssert(kSourceUnit, kRecordUnknownGroupLookup, 0);
        CopyOut(out, std::basic_string_view<unsigned char>());
        return 0;
    }
    return table->LookupReverse(text, out);
}

const CConversionByte2Word::ForwardRow* TvxCode_UNICODE::FindCode(GroupSelector group,
                                                                  const unsigned char* code) const {
    return Table(group)->FindForward(code);
}

const CConversionByte2Word::ReverseRow* TvxCode_UNICODE::FindText(GroupSelector group,
                                                                  const char16_t* text) const {
    return Table(group)->FindReverse(text);
}

int TvxCode_UNICODE::WriteUnit(const unsigned char* code, Piece<char16_t>& out) const {
    if (const auto* row = FindCode(kGroupSpecial, code)) return Take(*row, out);
    if (IsLetterCode(code[0])) {
        if (const auto* consonant = FindCode(kGroupConsonants, code)) {
            out.append(consonant->target());
            const int n = consonant->fromLength;
            const unsigned char next = code[n];
            if (next == A) return n + 1;  // the inherent vowel has no sign
            if (IsVowelCode(next)) {
                // A vowel without a sign is left to the next step, which drops it.
                const auto* sign = FindCode(kGroupVowelSigns, code + n);
                if (!sign) return n;
                out.append(sign->target());
                return n + sign->fromLength;
            }
            // Dead consonant: before another consonant this spells a conjunct.
            out.push(Virama());
            return n;
        }
        if (const auto* vowel = FindCode(kGroupVowels, code)) return Take(*vowel, out);
    }
    if (const auto* row = FindCode(kGroupOther, code)) return Take(*row, out);
    return StepFallback(code, out);
}

int TvxCode_UNICODE::ReadUnit(const char16_t* text, Piece<unsigned char>& out) const {
    if (const auto* row = FindText(kGroupSpecial, text)) return Take(*row, out);
    if (const auto* consonant = FindText(kGroupConsonants, text)) {
        out.append(consonant->target());
        const int n = consonant->fromLength;
        const char16_t next = text[n];
        if (IsVowelSign(next)) {
            // A sign without an entry leaves the consonant dead; the next
            // step drops the sign.
            const auto* sign = FindText(kGroupVowelSigns, text + n);
            if (!sign) return n;
            out.append(sign->target());
            return n + sign->fromLength;
        }
        if (next == Virama()) {
            // A vowel right after the virama must not become this
            // consonant's vowel: keep them apart with a non-joiner.
            const char16_t after = text[n + 1];
            if (IsIndependentVowel(after) || IsVowelSign(after)) out.push(NON_JOINER);
            return n + 1;
        }
        out.push(A);
        return n;
    }
    if (const auto* row = FindText(kGroupVowels, text)) return Take(*row, out);
    if (const auto* row = FindText(kGroupOther, text)) return Take(*row, out);
    return StepFallback(text, out);
}

int TvxCode_UNICODE::WriteText(const unsigned char* code, int length, char16_t* out,
                               int capacity) const {
    return RunDriver(
        code, length, out, capacity,
        [this](const unsigned char* at, Piece<char16_t>& piece) { return WriteUnit(at, piece); });
}

int TvxCode_UNICODE::ReadText(const char16_t* text, int length, unsigned char* out, int capacity,
                              ForeignText* foreign) const {
    return RunDriver(
        text, length, out, capacity,
        [this](const char16_t* at, Piece<unsigned char>& piece) { return ReadUnit(at, piece); },
        foreign);
}

}  // namespace tvx
