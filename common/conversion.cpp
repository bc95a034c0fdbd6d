#include "common/conversion.h"

#include <algorithm>

#include "common/diag_log.h"

namespace tvx {

template <class From, class To>
void OrderedArray<From, To>::InsertUnplaced(std::basic_string_view<From> from,
                                            std::basic_string_view<To> to, int mode) {
    ++count_;
    // A row with an empty search string is never found; it is counted but not stored.
    if (from.empty()) return;
    const auto index = static_cast<std::uint32_t>(stored_.size());
    stored_.push_back({std::basic_string<From>(from), std::basic_string<To>(to)});

    auto& bucket = order_[BucketOf(from[0])];
    std::size_t position = bucket.size();
    if (mode == kInsertAtFront) {
        position = 0;
    } else if (mode == kOrdered) {
        // Before the first row with a shorter search string, or with one as
        // long and a longer other string.
        for (position = 0; position < bucket.size(); ++position) {
            const Stored& row = stored_[bucket[position]];
            if (row.from.size() < from.size()) break;
            if (row.from.size() == from.size() && row.to.size() > to.size()) break;
        }
    }
    bucket.insert(bucket.begin() + static_cast<std::ptrdiff_t>(position), index);
}

template <class From, class To>
void OrderedArray<From, To>::Insert(std::basic_string_view<From> from,
                                    std::basic_string_view<To> to, int mode) {
    const std::size_t before = stored_.size();
    InsertUnplaced(from, to, mode);
    if (stored_.size() == before) return;
    const std::size_t bucketIndex = BucketOf(from[0]);
    const auto& bucket = order_[bucketIndex];
    const auto index = static_cast<std::uint32_t>(before);
    const std::size_t position =
        static_cast<std::size_t>(std::find(bucket.begin(), bucket.end(), index) - bucket.begin());
    // The strings stay where the deque put them, so only the new probe is
    // made; the buckets after this one start one probe later.
    probes_.insert(probes_.begin() + static_cast<std::ptrdiff_t>(start_[bucketIndex] + position),
                   MakeProbe(stored_.back()));
    for (std::size_t later = bucketIndex + 1; later < start_.size(); ++later) ++start_[later];
    CompileBucket(bucketIndex);
}

template <class From, class To>
void OrderedArray<From, To>::CompileBucket(std::size_t bucket) {
    const std::uint32_t begin = start_[bucket];
    const std::uint32_t size = start_[bucket + 1] - begin;
    if (size == 0) {
        compiledAt_[bucket] = kNoRow;
        return;
    }
    if constexpr (sizeof(From) > 1) {
        // Rows of several first units share the bucket: scanned.
        for (std::uint32_t i = 1; i < size; ++i) {
            if (probes_[begin + i].prefix[0] != probes_[begin].prefix[0]) {
                compiledAt_[bucket] = kScanned;
                return;
            }
        }
        firstUnit_[bucket] = probes_[begin].prefix[0];
    }
    if (probes_[begin].row.fromLength == 1) {
        compiledAt_[bucket] = kFirstRowAnswers;
        return;
    }
    if (size < kCompiledBucketRows || size > 0xFFFF) {
        compiledAt_[bucket] = kScanned;
        return;
    }
    if (blockOf_[bucket] < 0) {
        blockOf_[bucket] = static_cast<std::int32_t>(secondUnit_.size() / 256);
        secondUnit_.resize(secondUnit_.size() + 256);
    }
    compiledAt_[bucket] = blockOf_[bucket];
    std::uint16_t* entries = secondUnit_.data() + std::size_t(blockOf_[bucket]) * 256;
    // From the last row back, so that each entry ends on its first
    // candidate: a one-unit row matches whatever follows, a longer one only
    // input that goes on with its second unit.
    std::fill(entries, entries + 256, static_cast<std::uint16_t>(size));
    for (std::uint32_t i = size; i-- > 0;) {
        const Probe& probe = probes_[begin + i];
        if (probe.row.fromLength == 1) {
            std::fill(entries, entries + 256, static_cast<std::uint16_t>(i));
        } else {
            entries[BucketOf(probe.prefix[1])] = static_cast<std::uint16_t>(i);
        }
    }
}

template <class From, class To>
typename OrderedArray<From, To>::Probe OrderedArray<From, To>::MakeProbe(const Stored& stored) {
    Probe probe;
    probe.row.from = stored.from.c_str();
    probe.row.to = stored.to.c_str();
    probe.row.fromLength = static_cast<std::int32_t>(stored.from.size());
    probe.row.toLength = static_cast<std::int32_t>(stored.to.size());
    for (std::size_t i = 0; i < stored.from.size() && i < std::size_t(kPrefixUnits); ++i) {
        probe.prefix[i] = stored.from[i];
    }
    return probe;
}

template <class From, class To>
void OrderedArray<From, To>::Rebuild() {
    probes_.clear();
    for (std::size_t bucket = 0; bucket < order_.size(); ++bucket) {
        start_[bucket] = static_cast<std::uint32_t>(probes_.size());
        for (std::uint32_t index : order_[bucket]) probes_.push_back(MakeProbe(stored_[index]));
    }
    start_[order_.size()] = static_cast<std::uint32_t>(probes_.size());
    compiledAt_ = MakeUncompiled();
    blockOf_ = MakeUncompiled();
    secondUnit_.clear();
    for (std::size_t bucket = 0; bucket < order_.size(); ++bucket) CompileBucket(bucket);
}

template <class Key, class Value>
void ConversionTable<Key, Value>::Add(std::basic_string_view<Key> key,
                                      std::basic_string_view<Value> value, int direction,
                                      int mode) {
    AddRow(key, value, direction, mode, true);
}

template <class Key, class Value>
void ConversionTable<Key, Value>::AddRow(std::basic_string_view<Key> key,
                                         std::basic_string_view<Value> value, int direction,
                                         int mode, bool place) {
    const bool forward = direction == kBothDirections || direction == kForwardOnly;
    const bool reverse = direction == kBothDirections || direction == kReverseOnly;
    const bool tooLong =
        key.size() > std::size_t(kMaxRowUnits) || value.size() > std::size_t(kMaxRowUnits);
    if (tooLong) {
        if (report_.forwardLine == report_.reverseLine) {
            ReportAssert("common/conversion", report_.forwardLine, 0);
        } else {
            if (forward) ReportAssert("common/conversion", report_.forwardLine, 0);
            if (reverse) ReportAssert("common/conversion", report_.reverseLine, 0);
        }
        return;
    }
    if (place) {
        if (forward) forward_.Insert(key, value, mode);
        if (reverse) reverse_.Insert(value, key, mode);
        return;
    }
    if (forward) forward_.InsertUnplaced(key, value, mode);
    if (reverse) reverse_.InsertUnplaced(value, key, mode);
}

template <class Key, class Value>
void ConversionTable<Key, Value>::Add(const Key* key, const Value* value, int direction, int mode) {
    std::basic_string_view<Key> keyView =
        key ? std::basic_string_view<Key>(key) : std::basic_string_view<Key>();
    std::basic_string_view<Value> valueView =
        value ? std::basic_string_view<Value>(value) : std::basic_string_view<Value>();
    Add(keyView, valueView, direction, mode);
}

namespace {
template <class Unit>
void CopyOut(Unit* out, std::basic_string_view<Unit> text) {
    if (!out) return;
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i];
    out[text.size()] = 0;
}
}  // namespace

template <class Key, class Value>
int ConversionTable<Key, Value>::LookupForward(const Key* input, Value* valueOut,
                                               Key* keyOut) const {
    const ForwardRow* row = FindForward(input);
    if (!row) {
        CopyOut(valueOut, std::basic_string_view<Value>());
        CopyOut(keyOut, std::basic_string_view<Key>());
        return 0;
    }
    CopyOut(valueOut, row->target());
    CopyOut(keyOut, row->source());
    return row->fromLength;
}

template <class Key, class Value>
int ConversionTable<Key, Value>::LookupReverse(const Value* input, Key* keyOut,
                                               Value* valueOut) const {
    const ReverseRow* row = FindReverse(input);
    if (!row) {
        CopyOut(keyOut, std::basic_string_view<Key>());
        CopyOut(valueOut, std::basic_string_view<Value>());
        return 0;
    }
    CopyOut(keyOut, row->target());
    CopyOut(valueOut, row->source());
    return row->fromLength;
}

void CConversionByte2Byte::AddRows(const ByteRow* rows, std::size_t count, int direction,
                                   int mode) {
    AddAll(rows, count, direction, mode);
}

void CConversionByte2Word::AddRows(const WordRow* rows, std::size_t count, int direction,
                                   int mode) {
    AddAll(rows, count, direction, mode);
}

template class OrderedArray<unsigned char, unsigned char>;
template class OrderedArray<unsigned char, char16_t>;
template class OrderedArray<char16_t, unsigned char>;
template class ConversionTable<unsigned char, unsigned char>;
template class ConversionTable<unsigned char, char16_t>;

}  // namespace tvx
