#pragma once

#include <string>

// The deciphering class: no data of its own, one program-wide instance.
class ttmp {
public:
    // Turns an enciphered text (hex digits; anything else is skipped) into its
    // plain text: at most 1023 bytes, from a text of at most 1023
    // characters. A text that is longer, damaged or enciphered under another
    // passphrase gives the empty string, as does nullptr. Never throws.
    std::string DecipherText(const char* text);
};

// The deciphering object, created by the main window's constructor and
// deleted by its FormDestroy handler.
extern ttmp* Deciphering;
