#pragma once

#include <string>
#include <vector>

// What the form takes from assets/, built into the program.

// The product's licence, shown on the licence page (assets/license.txt).
extern const char* const LicenseText;

// The form's picture list: picture files by index, as the build lists them
// (ORLISTO_FORM_PICTURES).
extern const std::vector<std::string> FormPictures;
