/*
 * Checks that enciphering is repeatable: salts come from the passphrase, the purpose and the
 * content instead of from chance. The salt hash is tested alone first. LegacyEncryptor is then
 * given the salt that Crypto++ drew for itself, so that both outputs can be compared byte for byte
 * and read back by Crypto++. The last tests look at whole enciphered texts and at a salt of the
 * wrong length.
 */
#include "tools/DerivedSalt.h"
#include "tools/LegacyEncryptor.h"
#include "tools/Texts.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds the parts one after another into a single hash, so the caller decides where the content is
// split, and takes 16 bytes of salt at the end.
std::vector<std::uint8_t> SaltOf(std::string_view passphrase, std::string_view purpose,
                                 const std::vector<std::string>& parts)
{
    SaltHash hash(passphrase, purpose);
    for (const std::string& part : parts)
        hash.Update(part.data(), part.size());
    return hash.Salt(16);
}

// The record is declared before the encryptor because the sink writes into it and must not outlive
// it. MessageEnd has to come before the return: it makes the filter write its last padded block
// and the MAC.
std::string EncipherWith(const std::string& plain, const std::string& passphrase, const std::vector<std::uint8_t>& salt)
{
    std::string record;
    LegacyEncryptor encryptor(passphrase, salt, new CryptoPP::StringSink(record));
    encryptor.Input().Put(reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
    encryptor.Input().MessageEnd();
    return record;
}

TEST(SaltHash, DependsOnPassphrasePurposeAndContentOnly)
{
    const auto salt = SaltOf("pass", "texts", {"hello world"});
    EXPECT_EQ(SaltOf("pass", "texts", {"hello ", "world"}), salt) << "the same bytes in other pieces";
    EXPECT_NE(SaltOf("pass", "texts", {"hello worle"}), salt);
    EXPECT_NE(SaltOf("pasS", "texts", {"hello world"}), salt);
    EXPECT_NE(SaltOf("pass", "zip", {"hello world"}), salt);

    SaltHash hash("pass", "texts");
    hash.Update("hello world", 11);
    EXPECT_EQ(hash.Salt(16), salt);
    // Taking a salt drops the content hashed so far but keeps the passphrase and the purpose, so a
    // second call without an Update equals the salt of empty content.
    EXPECT_EQ(hash.Salt(16), SaltOf("pass", "texts", {""})) << "each salt starts afresh";
    EXPECT_THROW(hash.Salt(33), std::length_error);
}

// Crypto++'s own encryptor writes its salt first: given that salt, ours must
// write the very same bytes, and Crypto++'s decryptor must read them.
TEST(LegacyEncryptor, WritesCryptoppsLegacyFormatWithMacForTheGivenSalt)
{
    const std::string passphrases[] = {"", "p", "a rather longer passphrase of the build, with spaces"};
    // The lengths 7, 8 and 9 lie around the cipher's block of 8 bytes, where padding changes; the
    // empty text and the 100000 bytes cover no input and long input.
    const std::string plains[] = {"", "x", "1234567", "12345678", "123456789", std::string(100000, '\xA7')};
    for (const std::string& passphrase : passphrases) {
        for (const std::string& plain : plains) {
            std::string theirs;
            // With true the source pumps everything through while it is being constructed, so
            // theirs is complete at the next statement.
            CryptoPP::StringSource(
                plain, true, new CryptoPP::LegacyEncryptorWithMAC(passphrase.c_str(), new CryptoPP::StringSink(theirs)));
            const std::vector<std::uint8_t> salt(theirs.begin(), theirs.begin() + LegacyEncryptor::kSaltLength);
            const std::string ours = EncipherWith(plain, passphrase, salt);
            EXPECT_EQ(ours, theirs) << "passphrase \"" << passphrase << "\", " << plain.size() << " bytes";

            std::string back;
            CryptoPP::StringSource(
                ours, true, new CryptoPP::LegacyDecryptorWithMAC(passphrase.c_str(), new CryptoPP::StringSink(back)));
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(EncipherText, TheSameTextGetsTheSameRecordAndAnotherTextAnotherSalt)
{
    const std::string record = EncipherText("the archive password", "builtin!");
    EXPECT_EQ(EncipherText("the archive password", "builtin!"), record);
    // Only the first 16 characters are compared, so a difference further on in the record cannot
    // make this pass.
    EXPECT_NE(EncipherText("the archive passworD", "builtin!").substr(0, 16), record.substr(0, 16));
    EXPECT_NE(EncipherText("the archive password", "builtin?").substr(0, 16), record.substr(0, 16));
}

TEST(LegacyEncryptor, RefusesASaltOfAnotherLength)
{
    std::string record;
    EXPECT_THROW(LegacyEncryptor("p", std::vector<std::uint8_t>(7), new CryptoPP::StringSink(record)),
                 std::invalid_argument);
}

}  // namespace
