// Compiled look-ups and fused steps answer exactly what the ordered-array
// look-ups and the step-by-step code answer; those stay in the tree as the
// reference. A build with TVX_CHECK_LOOKUPS (the sanitizer and fuzz builds)
// runs both on every look-up and stops at the first difference.
#pragma once

namespace tvx {

#ifdef TVX_CHECK_LOOKUPS
inline constexpr bool kCheckLookups = true;
#else
inline constexpr bool kCheckLookups = false;
#endif

// Reports which compiled look-up disagreed with its reference, then aborts.
[[noreturn]] void LookupMismatch(const char* where);

}  // namespace tvx
