#pragma once

// The product's licence, shown on the licence page (from assets/license.txt).
extern const char* const LicenseText;
