#include "tvx_didazo/compare.h"

#include "common/diag_log.h"
#include "tvx_didazo/hub.h"

namespace tvx {

namespace {
constexpr const char* kSourceUnit = "tvx_didazo/tvx_didazo";
constexpr int kRecordFirstFormat = 475;
constexpr int kRecordSecondFormat = 518;
}  // namespace

bool ToCollationCode(const tvx_telapai& module, Workspace& workspace, Format format,
                     const void* text, int n, char16_t* target) {
    const int capacity = workspace.wideCapacity();
    const Comparison comparison = Descriptor(format).comparison;
    if (comparison == Comparison::kAsGiven) {
        // Compared exactly as the caller gave it.
        const auto* wide = static_cast<const char16_t*>(text);
        const int units = n < capacity - 1 ? n : capacity - 1;
        for (int i = 0; i < units; ++i) target[i] = wide[i];
        target[units] = 0;
        return true;
    }
    if (comparison == Comparison::kNone) return false;
    unsigned char* code = workspace.bytes(WorkspaceBuffer::kWriterInput);
    const PropertyStore noProperties;  // no accepted reader reads any
    RunReader(module, noProperties, format, text, n, code, workspace.size());
    module.collCode.WriteText(code, -1, target, capacity);
    return true;
}

// For the units the collation-code writer makes (controls below 0x20,
// values sharing the high byte 0xE6) storage order is the order of the unit
// values; for other caller-given units the bytes decide.
int CompareStorageOrder(const char16_t* first, const char16_t* second, int units) {
    for (int i = 0; i < units; ++i) {
        const unsigned x = first[i];
        const unsigned y = second[i];
        if ((x & 0xFF) != (y & 0xFF)) return (x & 0xFF) < (y & 0xFF) ? -1 : 1;
        if ((x >> 8) != (y >> 8)) return (x >> 8) < (y >> 8) ? -1 : 1;
    }
    return 0;
}

int CompareWith(const tvx_telapai& module, Workspace& workspace, Format format1, const void* text1,
                int a, Format format2, const void* text2, int b) {
    char16_t* first = workspace.wide(WorkspaceBuffer::kPivot);
    char16_t* second = workspace.wide(WorkspaceBuffer::kStaging);
    if (!ToCollationCode(module, workspace, format1, text1, a, first)) {
        ReportAssert(kSourceUnit, kRecordFirstFormat, 0);
        return -1;
    }
    if (!ToCollationCode(module, workspace, format2, text2, b, second)) {
        ReportAssert(kSourceUnit, kRecordSecondFormat, 0);
        return -1;
    }
    const int length1 = TextLength(first);
    const int length2 = TextLength(second);
    return CompareStorageOrder(first, second, length1 > length2 ? length1 : length2);
}

}  // namespace tvx
