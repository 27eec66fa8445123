#pragma once
// Stops the fuzzer on a broken invariant, so the input is kept as a finding.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
