// Built into the cross Crypto++ by scripts/cross-deps.sh in place of dll.cpp
// and integer.cpp, which the library's other sources would otherwise pull
// into every program: dll.cpp instantiates the templates of every algorithm
// (elliptic curves, RSA, DSA among them) and integer.cpp is the big-number
// code those need. A MinGW link keeps every function of an object it takes
// (the unwind tables hold on to them), so the whole of both would ship.
//
// Here: the instantiations that the headers in use declare as made elsewhere,
// and the one function of integer.cpp that the rest calls, for messages.
#define CRYPTOPP_MANUALLY_INSTANTIATE_TEMPLATES
#include "algparam.h"
#include "filters.h"

NAMESPACE_BEGIN(CryptoPP)

// A number in the given base (2 to 36), its letters in upper case when the
// base's high bit is set, as misc.h declares it.
template <>
std::string IntToString<word64>(word64 value, unsigned int base)
{
    const unsigned int upper = 1U << 31;
    const char letter = (base & upper) ? 'A' : 'a';
    base &= ~upper;
    std::string digits;
    do {
        const unsigned int digit = static_cast<unsigned int>(value % base);
        digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : letter + digit - 10));
        value /= base;
    } while (value > 0);
    return digits;
}

NAMESPACE_END
