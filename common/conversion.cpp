#include "common/conversion.h"

#include "common/diag_log.h"

namespace tvx {

template <class From, class To>
void OrderedArray<From, To>::Insert(std::basic_string_view<From> from, std::basic_string_view<To> to,
                                    int mode) {
    ++count_;
    // A row with an empty search string is never found; it is counted but not stored.
    if (from.empty()) return;
    Row row;
    for (std::size_t i = 0; i < from.size(); ++i) row.from[i] = from[i];
    row.fromLength = static_cast<std::int32_t>(from.size());
    for (std::size_t i = 0; i < to.size(); ++i) row.to[i] = to[i];
    row.toLength = static_cast<std::int32_t>(to.size());

    Probe probe;
    for (std::size_t i = 0; i < from.size() && i < std::size_t(kPrefixUnits); ++i) {
        probe.prefix[i] = from[i];
    }
    probe.fromLength = static_cast<std::uint8_t>(from.size());
    probe.toLength = static_cast<std::uint8_t>(to.size());
    probe.row = static_cast<std::uint32_t>(rows_.size());
    rows_.push_back(row);

    auto& bucket = buckets_[BucketOf(from[0])];
    if (mode == kInsertAtFront) {
        bucket.insert(bucket.begin(), probe);
        return;
    }
    if (mode == kAppend) {
        bucket.push_back(probe);
        return;
    }
    // Before the first row with a shorter search string, or with one as long
    // and a longer other string.
    auto at = bucket.begin();
    for (; at != bucket.end(); ++at) {
        if (at->fromLength < probe.fromLength) break;
        if (at->fromLength == probe.fromLength && at->toLength > probe.toLength) break;
    }
    bucket.insert(at, probe);
}

template <class Key, class Value>
void ConversionTable<Key, Value>::Add(std::basic_string_view<Key> key,
                                      std::basic_string_view<Value> value, int direction,
                                      int mode) {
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
    if (forward) forward_.Insert(key, value, mode);
    if (reverse) reverse_.Insert(value, key, mode);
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
    for (std::size_t i = 0; i < count; ++i)
        Add(rows[i].key.view(), rows[i].value.view(), direction, mode);
}

void CConversionByte2Word::AddRows(const WordRow* rows, std::size_t count, int direction,
                                   int mode) {
    for (std::size_t i = 0; i < count; ++i)
        Add(rows[i].key.view(), rows[i].value.view(), direction, mode);
}

template class OrderedArray<unsigned char, unsigned char>;
template class OrderedArray<unsigned char, char16_t>;
template class OrderedArray<char16_t, unsigned char>;
template class ConversionTable<unsigned char, unsigned char>;
template class ConversionTable<unsigned char, char16_t>;

}  // namespace tvx
