#include "common/TvxCode_UNICODE.h"

#include <utility>

#include "common/compiled_step_writer.h"
#include "common/diag_log.h"
#include "common/lookup_check.h"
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
    CompileReader();
    CompileWriter();
}

void TvxCode_UNICODE::CompileReader() {
    virama_ = Virama();
    blockBase_ = static_cast<char16_t>(virama_ & ~0x7F);
    auto unitAt = [this](int index) {
        return static_cast<char16_t>(index < 0x80 ? index : blockBase_ + (index - 0x80));
    };
    for (int i = 0; i < kDispatchSize; ++i) {
        ReadEntry& entry = readDispatch_[std::size_t(i)];
        entry = ReadEntry{};
        const char16_t unit = unitAt(i);
        if (IsVowelSign(unit)) entry.flags |= kVowelSign;
        if (IsIndependentVowel(unit)) entry.flags |= kIndependent;
    }
    // The first row of a group that starts with a unit answers it when no
    // longer row of the group starts with that unit.
    auto slotOf = [this](char16_t unit) -> ReadEntry* {
        if (unit < 0x80) return &readDispatch_[unit];
        const unsigned offset = unsigned(unit) - unsigned(blockBase_);
        return offset < 0x80 ? &readDispatch_[0x80 + offset] : nullptr;
    };
    using Row = CConversionByte2Word::ReverseRow;
    auto compileGroup = [&](const CConversionByte2Word& table, const Row* ReadEntry::*field,
                            unsigned char scanFlag) {
        std::array<bool, kDispatchSize> seen{};
        table.ForEachReverseInLookupOrder([&](const Row& row) {
            ReadEntry* entry = slotOf(row.from[0]);
            if (!entry) return;
            const auto index = static_cast<std::size_t>(entry - readDispatch_.data());
            if (row.fromLength > 1) entry->flags |= scanFlag;
            if (!seen[index]) {
                seen[index] = true;
                entry->*field = &row;
            }
        });
    };
    special_.ForEachReverseInLookupOrder([&](const Row& row) {
        if (ReadEntry* entry = slotOf(row.from[0])) entry->flags |= kByReference;
    });
    compileGroup(consonants_, &ReadEntry::consonant, kByReference);
    compileGroup(vowels_, &ReadEntry::vowel, kByReference);
    compileGroup(other_, &ReadEntry::other, kByReference);
    compileGroup(vowelSigns_, &ReadEntry::sign, kSignByScan);
    compiled_ = true;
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
    if constexpr (kCheckLookups) {
        const int before = out.length();
        const bool droppedBefore = out.dropped();
        const int consumed = ReadUnitCompiled(text, out);
        Piece<unsigned char> reference;
        const int referenceConsumed = ReadUnitReference(text, reference);
        if (consumed != referenceConsumed ||
            out.view().substr(std::size_t(before)) != reference.view() ||
            out.dropped() != (droppedBefore || reference.dropped())) {
            LookupMismatch("UNICODE reader step");
        }
        return consumed;
    }
    return ReadUnitCompiled(text, out);
}

// The reference's steps, from the dispatch: a consonant's one-unit row, the
// sign or virama after it, a vowel's or another sign's one-unit row. Any unit
// that a longer row or a special row may start goes to the reference.
int TvxCode_UNICODE::ReadUnitCompiled(const char16_t* text, Piece<unsigned char>& out) const {
    const ReadEntry& entry = DispatchOf(text[0]);
    if (!compiled_ || (entry.flags & (kByReference | kUncompiled))) {
        return ReadUnitReference(text, out);
    }
    if (const auto* consonant = entry.consonant) {
        out.append(consonant->target());
        const char16_t next = text[1];
        const ReadEntry& after = DispatchOf(next);
        if (after.flags & kUncompiled ? IsVowelSign(next) : (after.flags & kVowelSign) != 0) {
            const auto* sign = after.flags & (kSignByScan | kUncompiled)
                                   ? FindText(kGroupVowelSigns, text + 1)
                                   : after.sign;
            if (!sign) return 1;
            out.append(sign->target());
            return 1 + sign->fromLength;
        }
        if (next == virama_) {
            const char16_t following = text[2];
            if (IsIndependentVowelFast(following) || IsVowelSignFast(following)) {
                out.push(NON_JOINER);
            }
            return 2;
        }
        out.push(A);
        return 1;
    }
    if (const auto* vowel = entry.vowel) return Take(*vowel, out);
    if (const auto* other = entry.other) return Take(*other, out);
    return StepFallback(text, out);
}

int TvxCode_UNICODE::ReadUnitReference(const char16_t* text, Piece<unsigned char>& out) const {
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

// --- Writer dispatch ---------------------------------------------------------

void TvxCode_UNICODE::CompileWriter() {
    writerCompiled_ = false;
    writeDispatch_.fill(WriteDispatch{});
    writeNextClass_.fill(0);
    writeEntries_.assign(1, WriteEntry{});
    writeEntries_[0].byStep[0] = true;
    using Table = CConversionByte2Word;
    std::array<int, 256> longestConsonant{};
    std::array<int, 256> longestVowel{};
    std::array<int, 256> longestOther{};
    std::array<bool, 256> special{};
    std::array<bool, 256> secondOfConsonant{};
    bool longSign = false;
    const auto measure = [](std::array<int, 256>& longest) {
        return [&longest](auto key, auto) {
            if (!key.empty() && int(key.size()) > longest[key[0]])
                longest[key[0]] = int(key.size());
        };
    };
    consonants_.ForEachForward(measure(longestConsonant));
    vowels_.ForEachForward(measure(longestVowel));
    other_.ForEachForward(measure(longestOther));
    special_.ForEachForward([&](auto key, auto) {
        if (!key.empty()) special[key[0]] = true;
    });
    consonants_.ForEachForward([&](auto key, auto) {
        if (key.size() >= 2) secondOfConsonant[key[1]] = true;
    });
    vowelSigns_.ForEachForward([&](auto key, auto) { longSign = longSign || key.size() > 1; });
    // A sign looked up after the consonant must depend on the vowel alone.
    if (longSign) return;
    std::vector<unsigned char> input(kRowFieldSize + 1, 0);
    const auto find = [&input](const Table& table, unsigned char first, unsigned char next) {
        input[0] = first;
        input[1] = next;
        return table.FindForwardReference(input.data());
    };
    const auto put = [](WriteEntry& entry, int field, std::u16string_view text,
                        std::u16string_view more = {}) {
        if (text.size() + more.size() > 4) {
            entry.byStep[field] = true;
            return;
        }
        std::copy(text.begin(), text.end(), entry.units[field]);
        std::copy(more.begin(), more.end(), entry.units[field] + text.size());
        entry.length[field] = static_cast<unsigned char>(text.size() + more.size());
    };
    const char16_t virama[1] = {virama_};
    bool signTooLong = false;
    // The step at `first`, `next`, and the code as an attached vowel.
    const auto entryOf = [&](unsigned char first, unsigned char next) {
        WriteEntry entry;
        if (IsVowelCode(first) && first != A) {
            if (const auto* sign = find(vowelSigns_, first, 0)) {
                put(entry, 1, sign->target());
                // An attached vowel is never a step of its own.
                if (entry.byStep[1]) signTooLong = true;
            }
        }
        if (special[first] || longestConsonant[first] >= 3) {
            entry.byStep[0] = true;
            return entry;
        }
        if (IsLetterCode(first)) {
            if (const auto* consonant = find(consonants_, first, next)) {
                if (consonant->fromLength != 1) {
                    entry.byStep[0] = true;
                } else if (next == A) {
                    put(entry, 0, consonant->target());
                    entry.attaches = true;
                } else if (IsVowelCode(next)) {
                    put(entry, 0, consonant->target());
                    entry.attaches = find(vowelSigns_, next, 0) != nullptr;
                } else {
                    put(entry, 0, consonant->target(), {virama, 1});
                }
                return entry;
            }
            if (longestVowel[first] > 1) {
                entry.byStep[0] = true;
                return entry;
            }
            if (const auto* vowel = find(vowels_, first, 0)) {
                put(entry, 0, vowel->target());
                return entry;
            }
        }
        if (longestOther[first] > 1) {
            entry.byStep[0] = true;
        } else if (const auto* row = find(other_, first, 0)) {
            put(entry, 0, row->target());
        } else if (first < 32) {
            entry.byStep[0] = true;  // a control run
        }
        return entry;
    };
    // The classes of next codes, each with a code that stands for it: the
    // inherent vowel, each vowel by its sign, each code that ends a two-code
    // consonant, and every other code.
    std::vector<unsigned char> representatives;
    std::vector<std::pair<int, const void*>> keys;
    for (int next = 0; next < 256; ++next) {
        const auto code = static_cast<unsigned char>(next);
        std::pair<int, const void*> key{0, nullptr};
        if (code == A) {
            key = {1, nullptr};
        } else if (secondOfConsonant[code]) {
            key = {2 + next, nullptr};
        } else if (IsVowelCode(code)) {
            key = {1000, find(vowelSigns_, code, 0)};
        }
        std::size_t found = 0;
        while (found < keys.size() && keys[found] != key) ++found;
        if (found == keys.size()) {
            keys.push_back(key);
            representatives.push_back(code);
        }
        writeNextClass_[std::size_t(next)] = static_cast<unsigned char>(found);
    }
    for (int first = 1; first < 256; ++first) {
        const auto code = static_cast<unsigned char>(first);
        WriteDispatch& dispatch = writeDispatch_[std::size_t(first)];
        dispatch.entry = static_cast<std::uint32_t>(writeEntries_.size());
        const bool byNext = IsLetterCode(code) && longestConsonant[code] > 0 && !special[code];
        if (!byNext) {
            writeEntries_.push_back(entryOf(code, 0));
            continue;
        }
        dispatch.nextMask = 0xFF;
        for (unsigned char next : representatives) writeEntries_.push_back(entryOf(code, next));
    }
    writerCompiled_ = !signTooLong;
}

int TvxCode_UNICODE::WriteRunCompiled(const unsigned char* code, int n, char16_t* out, int& written,
                                      int capacity) const {
    // Every code writes at most four units here, the attached vowel after
    // the declared length included; a step by WriteUnit is checked on its own.
    const long long room = static_cast<long long>(capacity) - 1;
    if (!writerCompiled_ || room < 4 * (static_cast<long long>(n) + 1)) return 0;
    const WriteEntry* const entries = writeEntries_.data();
    char16_t buffer[kWriteRunUnits + Piece<char16_t>::kCapacity + 4];
    int filled = 0;
    int position = 0;
    bool attached = false;  // the code is the vowel of the consonant before it
    const auto flush = [&] {
        std::copy(buffer, buffer + filled, out + written);
        written += filled;
        filled = 0;
    };
    while (position < n || attached) {
        const unsigned char* at = code + position;
        const WriteDispatch& dispatch = writeDispatch_[at[0]];
        // The code is not the terminator, so the next one is there to read.
        const WriteEntry& entry =
            entries[dispatch.entry + (writeNextClass_[at[1]] & dispatch.nextMask)];
        if (entry.byStep[attached]) [[unlikely]] {
            Piece<char16_t> piece;
            int consumed = WriteUnit(at, piece);
            if (consumed <= 0) consumed = 1;
            if (written + filled + piece.length() + 4 * (static_cast<long long>(n) - position) >
                room) {
                break;
            }
            std::copy(piece.data(), piece.data() + piece.length(), buffer + filled);
            filled += piece.length();
            position += consumed;
        } else {
            // Four units are stored at once; the buffer has room past the count.
            std::copy(entry.units[attached], entry.units[attached] + 4, buffer + filled);
            filled += entry.length[attached];
            attached = !attached & entry.attaches;
            ++position;
        }
        if (filled > kWriteRunUnits) flush();
    }
    flush();
    return position;
}

int TvxCode_UNICODE::WriteText(const unsigned char* code, int length, char16_t* out,
                               int capacity) const {
    int consumed = 0;
    if (capacity > 0) {
        out[0] = 0;
        const int n = EffectiveLength(code, length);
        int written = 0;
        consumed = WriteRunCompiled(code, n, out, written, capacity);
        if (consumed < n) {
            consumed += WriteTextReference(code + consumed, n - consumed, out + written,
                                           capacity - written);
        } else {
            out[written] = 0;
        }
    }
    if constexpr (kCheckLookups) {
        CheckWriterAgainstReference("UNICODE writer", code, length, out, capacity, consumed,
                                    [this](const unsigned char* c, int l, char16_t* o, int m) {
                                        return WriteTextReference(c, l, o, m);
                                    });
    }
    return consumed;
}

// --- End of the writer dispatch ------------------------------------------------

int TvxCode_UNICODE::WriteTextReference(const unsigned char* code, int length, char16_t* out,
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
