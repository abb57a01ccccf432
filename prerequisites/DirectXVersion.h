#pragma once

#include <cstdint>

// COM result codes of the DirectX version detection.
constexpr int32_t kResultOk = 0;                                          // S_OK
constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005u);         // E_FAIL
constexpr int32_t kResultInvalidArg = static_cast<int32_t>(0x80070057u);   // E_INVALIDARG
constexpr int32_t kResultOutOfMemory = static_cast<int32_t>(0x8007000Eu);  // E_OUTOFMEMORY

// A file version a.b.c.d packed into 64 bits, a in the highest 16.
constexpr uint64_t MakeVersion64(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return static_cast<uint64_t>(a) << 48 | static_cast<uint64_t>(b) << 32 | static_cast<uint64_t>(c) << 16 | d;
}

// 1 when x is the greater, -1 when it is the smaller, 0 when both are equal.
constexpr int CompareVersion64(uint64_t x, uint64_t y)
{
    const uint32_t xHigh = static_cast<uint32_t>(x >> 32), yHigh = static_cast<uint32_t>(y >> 32);
    const uint32_t xLow = static_cast<uint32_t>(x), yLow = static_cast<uint32_t>(y);
    if (xHigh != yHigh)
        return xHigh > yHigh ? 1 : -1;
    if (xLow != yLow)
        return xLow > yLow ? 1 : -1;
    return 0;
}
