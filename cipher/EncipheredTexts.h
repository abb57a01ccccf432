#pragma once

// Texts the program holds only in enciphered form, and the passphrase that
// deciphers them. The definitions are generated at build time from the
// settings file named by ORLISTO_SECRETS_FILE.
extern const char BuiltinPassphrase[];
extern const char EncArchivePassword[];
extern const char EncContainerPassphrase[];
extern const char EncInstallFailureMessage[];
extern const char EncDigestFailureMessage[];
