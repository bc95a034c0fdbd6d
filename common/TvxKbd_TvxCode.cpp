#include "common/TvxKbd_TvxCode.h"

#include "common/tvxcode.h"

namespace tvx {

namespace {
constexpr const char* kSourceUnit = "common/TvxKbd_TvxCode";
constexpr int kRecordUnknownAddSelector = 59;
constexpr int kRecordUnknownLookupSelector = 179;

constexpr unsigned char kShiftedViramaKey = 'F';
constexpr unsigned char kNonJoinerKey = '^';
constexpr unsigned char kJoinerKey = '&';
}  // namespace

TvxKbd_TvxCode::TvxKbd_TvxCode()
    : groups_({kVowelKeys, kConsonantKeys, kOtherKeys},
              {kSourceUnit, kRecordUnknownAddSelector, kRecordUnknownLookupSelector}) {}

const CConversionByte2Byte* TvxKbd_TvxCode::Group(Selector selector) const {
    return groups_.Table(selector);
}

void TvxKbd_TvxCode::AddEntry(Selector selector, ByteSeq key, ByteSeq value, int direction) {
    groups_.Add(selector, key, value, direction);
}

bool TvxKbd_TvxCode::IsViramaKey(unsigned char key) const {
    return key == kViramaKey || (key == kShiftedViramaKey && ShiftedViramaKey());
}

// A consonant key: a vowel key after it gives the syllable, the virama key
// kills the vowel, and a joiner key leaves the consonant for the joiner that
// the next step reads.
int TvxKbd_TvxCode::ReadConsonant(const unsigned char* keys, const SConversionByte2Byte& consonant,
                                  Piece<unsigned char>& piece, PieceKind& kind) const {
    const int k = consonant.fromLength;
    const unsigned char* after = keys + k;
    piece.append(consonant.target());
    const CConversionByte2Byte* vowels = Group(kVowelKeys);
    if (const auto* vowel = vowels->FindForward(after)) {
        piece.append(vowel->target());
        kind = PieceKind::kSyllable;
        return k + vowel->fromLength;
    }
    if (IsViramaKey(after[0])) {
        kind = PieceKind::kDeadConsonant;
        if (IsViramaKey(after[1])) {
            // The virama key twice asks for a visible virama.
            piece.push(NON_JOINER);
            return k + 2;
        }
        // A vowel after the virama stands as a letter of its own.
        if (vowels->FindForward(after + 1)) piece.push(NON_JOINER);
        return k + 1;
    }
    if (after[0] == kNonJoinerKey || after[0] == kJoinerKey) {
        kind = PieceKind::kNone;
        return k;
    }
    piece.push(A);
    kind = PieceKind::kSyllable;
    return k;
}

int TvxKbd_TvxCode::ReadUnit(const unsigned char* keys, Piece<unsigned char>& piece,
                             PieceKind& kind) const {
    if (const auto* consonant = Group(kConsonantKeys)->FindForward(keys)) {
        return ReadConsonant(keys, *consonant, piece, kind);
    }
    if (const auto* vowel = Group(kVowelKeys)->FindForward(keys)) {
        piece.append(vowel->target());
        kind = PieceKind::kIndependentVowel;
        return vowel->fromLength;
    }
    if (const auto* other = Group(kOtherKeys)->FindForward(keys)) {
        piece.append(other->target());
        kind = PieceKind::kOther;
        return other->fromLength;
    }
    kind = keys[0] < kFirstPrintable ? PieceKind::kControlRun : PieceKind::kNone;
    return StepFallback(keys, piece);
}

int TvxKbd_TvxCode::ReadText(const unsigned char* keys, int length, unsigned char* out,
                             int capacity, ForeignText* foreign) const {
    // Dead consonants wait here until the key that closes the cluster, so
    // that a cluster and its closing syllable reach the output together.
    Piece<unsigned char> cluster;
    auto step = [this, &cluster](const unsigned char* at, Piece<unsigned char>& piece) {
        Piece<unsigned char> read;
        PieceKind kind = PieceKind::kNone;
        const int consumed = ReadUnit(at, read, kind);
        if (kind == PieceKind::kDeadConsonant &&
            cluster.length() + read.length() <= kClusterCapacity) {
            cluster.append(read);
            return consumed;
        }
        piece.append(cluster);
        piece.append(read);
        if (read.dropped()) piece.markDropped();
        cluster.clear();
        return consumed;
    };
    auto finish = [&cluster](Piece<unsigned char>& piece) { piece.append(cluster); };
    return RunDriver(keys, length, out, capacity, step, finish, foreign);
}

}  // namespace tvx
