/*
 * Writes an encrypted zip archive of stored, uncompressed members in the 32-bit layout. WriteZip
 * has Plan measure and check the members, then lets an ArchiveWriter fill the partial file that
 * util::ReplaceByRename provides. Add reads each member twice, first for its CRC and salt, then to
 * encrypt and write it, so headers are complete when written and need no patching. The central
 * directory grows in memory meanwhile, and Finish writes it after the last member.
 */
#include "tools/ZipWriter.h"

#include "platform/util/ReplaceByRename.h"
#include "platform/unzdll/WinZipAes.h"
#include "tools/DerivedSalt.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <fstream>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint64_t kLocalHeaderSize = 30;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint16_t kEncryptedFlag = 1;
constexpr std::uint16_t kUtf8NameFlag = 1 << 11;
// Without zip64 the archive's sizes and offsets are 32-bit and the member
// count 16-bit, and the highest value of each says "see the zip64 records".
constexpr std::uint64_t kMaxArchiveSize = 0xFFFFFFFF;
constexpr std::size_t kMaxMembers = 0xFFFE;
constexpr std::size_t kAesKeySize = 32;
constexpr std::size_t kChunkSize = 1 << 20;

// Little-endian fields and raw bytes, appended.
class Fields {
public:
    // Put keeps the low bytes of a value and drops the rest without notice, so callers must pass
    // values in range; Plan's limits see to that for names, counts and sizes.
    Fields& U16(std::uint64_t value) { return Put(value, 2); }
    Fields& U32(std::uint64_t value) { return Put(value, 4); }
    Fields& Bytes(std::string_view bytes)
    {
        bytes_.append(bytes);
        return *this;
    }
    Fields& Bytes(const std::uint8_t* bytes, std::size_t length)
    {
        return Bytes(std::string_view(reinterpret_cast<const char*>(bytes), length));
    }
    const std::string& Get() const { return bytes_; }

private:
    Fields& Put(std::uint64_t value, int width)
    {
        // The low byte goes first: U16(0x9901) appends 0x01, then 0x99.
        for (int i = 0; i < width; ++i)
            bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
        return *this;
    }
    std::string bytes_;
};

// How one kind of encryption shows in the headers.
struct Format {
    std::uint16_t version;        // needed to extract; also "made by", on host 0 (MS-DOS)
    std::uint16_t method;
    std::string extra;            // extra field of both headers
    std::size_t saltSize;
    std::uint64_t overhead;       // bytes the encryption adds around the data
    const char* saltPurpose;
};

Format FormatOf(ZipEncryption encryption)
{
    if (encryption == ZipEncryption::Aes256) {
        // Method 99 with the WinZip AES field: AE-1 (the CRC kept), vendor
        // "AE", strength 3 (256-bit key), the data itself stored.
        const std::string extra = Fields().U16(0x9901).U16(7).U16(1).Bytes("AE").Bytes("\x03").U16(0).Get();
        // With a 256-bit key the format has a 16-byte salt, a 2-byte verifier and a 10-byte code,
        // so the overhead is 28 bytes.
        const std::size_t salt = WinZipAes::SaltSize(kAesKeySize);
        return {51, 99, extra, salt, salt + WinZipAes::kVerifierSize + WinZipAes::kCodeSize, "zip member: WinZip AES salt"};
    }
    // A 12-byte encryption header: 11 bytes of salt, then the CRC's high
    // byte, which readers check the password against.
    return {20, 0, "", 11, 12, "zip member: PKWARE encryption header"};
}

// The DOS date (high half) and time (low half) of a Unix time in UTC, held
// to the years a zip can hold; DOS counts seconds in twos.
std::uint32_t DosDateTime(std::int64_t unixTime)
{
    using namespace std::chrono;
    const sys_seconds earliest = sys_days(year(1980) / January / 1);
    // Ends at second 58 because that is the last value that halved seconds can express.
    const sys_seconds latest = sys_days(year(2107) / December / 31) + hours(23) + minutes(59) + seconds(58);
    const sys_seconds time = std::clamp(sys_seconds(seconds(unixTime)), earliest, latest);
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    // Packs year since 1980, month, day, hour, minute and half seconds from the top bit down. A
    // Unix time of 0 is first raised to 1980-01-01 00:00:00 and gives 0x00210000: month 1 shifted
    // by 21 and day 1 shifted by 16.
    return static_cast<std::uint32_t>(static_cast<int>(date.year()) - 1980) << 25 |
           static_cast<unsigned>(date.month()) << 21 | static_cast<unsigned>(date.day()) << 16 |
           static_cast<std::uint32_t>(clock.hours().count()) << 11 |
           static_cast<std::uint32_t>(clock.minutes().count()) << 5 |
           static_cast<std::uint32_t>(clock.seconds().count() / 2);
}

// Encrypts one member: the bytes before its data, the data in place in
// order, the bytes after it.
class MemberEncryptor {
public:
    virtual ~MemberEncryptor() = default;
    // Call Start once, then Encrypt over the data in file order, then Finish once. The ciphers
    // carry state from call to call, so a skipped or swapped call spoils what follows.
    virtual std::string Start() = 0;
    virtual void Encrypt(std::uint8_t* data, std::size_t length) = 0;
    virtual std::string Finish() = 0;
};

// WinZip AES: salt and password verifier, the data, the authentication code.
class AesEncryptor final : public MemberEncryptor {
public:
    AesEncryptor(const std::string& password, const std::vector<std::uint8_t>& salt)
        : salt_(salt), aes_(password.c_str(), salt.data(), kAesKeySize)
    {
    }
    std::string Start() override
    {
        return Fields().Bytes(salt_.data(), salt_.size()).Bytes(aes_.Verifier(), WinZipAes::kVerifierSize).Get();
    }
    void Encrypt(std::uint8_t* data, std::size_t length) override { aes_.Encrypt(data, length); }
    std::string Finish() override
    {
        std::array<std::uint8_t, WinZipAes::kCodeSize> code{};
        // The code authenticates the enciphered data, so it can be taken only after the last
        // Encrypt.
        aes_.Code(code.data());
        return Fields().Bytes(code.data(), code.size()).Get();
    }

private:
    std::vector<std::uint8_t> salt_;
    WinZipAes aes_;
};

// Traditional PKWARE encryption: three keys stirred by the password and then
// by every plain byte, the first twelve being the encryption header.
class PkwareEncryptor final : public MemberEncryptor {
public:
    PkwareEncryptor(std::string_view password, const std::vector<std::uint8_t>& salt, std::uint32_t crc)
        : header_(salt)
    {
        // The password must stir the keys before the header is enciphered in Start, since a reader
        // begins in the same order.
        for (const char c : password)
            Stir(static_cast<std::uint8_t>(c));
        header_.push_back(static_cast<std::uint8_t>(crc >> 24));
    }
    std::string Start() override
    {
        // Enciphering the header in place also moves the keys on, so the member's data continues
        // from the state the twelve header bytes leave behind.
        Encrypt(header_.data(), header_.size());
        return Fields().Bytes(header_.data(), header_.size()).Get();
    }
    void Encrypt(std::uint8_t* data, std::size_t length) override
    {
        for (; length > 0; --length, ++data) {
            // Masking to 16 bits keeps the product below within 32 bits, even for 0xFFFF * 0xFFFE.
            const std::uint32_t key = (keys_[2] & 0xFFFF) | 2;
            // Saved before being overwritten, because the keys are stirred with the plain byte; a
            // reader has that byte only after deciphering it and must reach the same state.
            const std::uint8_t plain = *data;
            *data = static_cast<std::uint8_t>(plain ^ ((key * (key ^ 1)) >> 8));
            Stir(plain);
        }
    }
    std::string Finish() override { return {}; }

private:
    static std::uint32_t Crc(std::uint32_t crc, std::uint8_t byte)
    {
        // One CRC-32 table step without the inversion that zlib's crc32 applies before and after.
        return static_cast<std::uint32_t>(get_crc_table()[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
    }
    void Stir(std::uint8_t byte)
    {
        // The order matters: the second key takes the low byte of the new first key, and the third
        // takes the top byte of the new second key. The multiplication is meant to wrap at 32
        // bits.
        keys_[0] = Crc(keys_[0], byte);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813 + 1;
        keys_[2] = Crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
    }

    std::array<std::uint32_t, 3> keys_{0x12345678, 0x23456789, 0x34567890};
    std::vector<std::uint8_t> header_;
};

// Points into the caller's member list, which must therefore outlive the plan.
struct PlannedMember {
    const ZipMemberFile* member;
    std::uint64_t size;
};

std::string Where(const fs::path& archive) { return "cannot write archive " + archive.string() + ": "; }

// Sizes the members and refuses, before anything is written, what this
// writer cannot write.
std::vector<PlannedMember> Plan(const fs::path& archive, const std::vector<ZipMemberFile>& members,
                                const Format& format)
{
    if (members.size() > kMaxMembers)
        throw ArchiveError(Where(archive) + std::to_string(members.size()) + " members are more than the " +
                           std::to_string(kMaxMembers) + " a zip archive holds without zip64");
    std::vector<PlannedMember> planned;
    // Holds views of the callers' strings, not copies. Names count as equal only byte for byte, so
    // "A" and "a" may both be present.
    std::set<std::string_view> names;
    std::uint64_t total = kEndSize;
    for (const ZipMemberFile& member : members) {
        if (member.name.empty() || member.name.size() > 0xFFFF)
            throw ArchiveError(Where(archive) + "a member name must have 1 to 65535 bytes");
        if (!names.insert(member.name).second)
            throw ArchiveError(Where(archive) + "two members are named \"" + member.name + "\"");
        std::error_code error;
        const std::uint64_t size = fs::file_size(member.file, error);
        if (error)
            throw ArchiveError(Where(archive) + "cannot read " + member.file.string() + " for member \"" + member.name +
                               "\": " + error.message());
        planned.push_back({&member, size});
        // The name and the extra field stand in both the local and the central header, hence
        // twice.
        const std::uint64_t headers = 2 * (member.name.size() + format.extra.size());
        // Capping each size stops huge files from wrapping the sum back under the limit. For
        // example, a 100-byte "a.txt" with PKWARE encryption adds 30 + 46 + 10 + 12 + 100 = 198,
        // and with the end record the archive takes 220 bytes.
        total += kLocalHeaderSize + kCentralHeaderSize + headers + format.overhead + std::min(size, kMaxArchiveSize);
    }
    // No member size or offset can exceed the whole archive, so this one test keeps the 32-bit
    // header fields in range.
    if (total > kMaxArchiveSize)
        throw ArchiveError(Where(archive) + "it would take " + std::to_string(total) +
                           " bytes, and a zip archive without zip64 holds less than 4 GiB");
    return planned;
}

// Reads a member's file in chunks of kChunkSize; insists on the planned size,
// so a file that changes meanwhile cannot make the headers lie.
class MemberReader {
public:
    MemberReader(const PlannedMember& planned) : planned_(planned), in_(planned.member->file, std::ios::binary)
    {
        if (!in_)
            throw ArchiveError("cannot open " + planned.member->file.string() + " for member \"" +
                               planned.member->name + "\"");
    }
    // The next chunk's length, 0 at the end.
    std::size_t Next(std::vector<std::uint8_t>& chunk)
    {
        // The buffer keeps its size, so only the first length bytes are valid after a call. A file
        // of 1500000 bytes comes as 1048576, then 451424, then 0.
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(left_, chunk.size()));
        in_.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(length));
        // A file that shrank gives a short read; one that grew still has a byte to peek at once
        // the planned size is used up.
        if (static_cast<std::size_t>(in_.gcount()) != length || (length == 0 && in_.peek() != EOF))
            throw ArchiveError("cannot read " + planned_.member->file.string() + " for member \"" +
                               planned_.member->name + "\" to its end, or it changed while it was archived");
        left_ -= length;
        return length;
    }

private:
    const PlannedMember& planned_;
    std::ifstream in_;
    // Initialised from planned_, so it must stay declared after it.
    std::uint64_t left_ = planned_.size;
};

class ArchiveWriter {
public:
    ArchiveWriter(const fs::path& partial, std::string_view password, ZipEncryption encryption, std::int64_t memberTime,
                  const std::function<void(double)>& progress, std::uint64_t work)
        : partial_(partial), out_(partial, std::ios::binary | std::ios::trunc), password_(password), encryption_(encryption),
          format_(FormatOf(encryption)), dosTime_(DosDateTime(memberTime)), salts_(password, format_.saltPurpose),
          progress_(progress), work_(work)
    {
        if (!out_)
            throw ArchiveError("cannot create " + partial.string());
    }

    // Two passes are needed because the local header holds the CRC, and the salt is made from the
    // content, yet both stand ahead of the data in the archive.
    void Add(const PlannedMember& planned)
    {
        std::uint32_t crc = 0;
        std::vector<std::uint8_t> salt;
        {
            MemberReader reader(planned);
            // Gives zlib's starting value, 0, which is also the CRC of an empty file.
            uLong running = crc32_z(0, nullptr, 0);
            while (const std::size_t length = reader.Next(chunk_)) {
                running = crc32_z(running, chunk_.data(), length);
                salts_.Update(chunk_.data(), length);
                Done(length);
            }
            crc = static_cast<std::uint32_t>(running);
            // Closes the hash over this member and restarts it, so the next member's salt depends
            // on its own bytes alone.
            salt = salts_.Salt(format_.saltSize);
        }
        const std::unique_ptr<MemberEncryptor> encryptor =
            encryption_ == ZipEncryption::Aes256
                ? std::unique_ptr<MemberEncryptor>(std::make_unique<AesEncryptor>(password_, salt))
                : std::make_unique<PkwareEncryptor>(password_, salt, crc);

        const std::string& name = planned.member->name;
        const Fields common = CommonFields(name, crc, planned.size);
        // Must run before the first Write below, while offset_ still marks the start of this
        // member's local header. The zeros are comment length, disk number, internal attributes
        // and external attributes.
        central_.U32(kCentralHeaderSignature).U16(format_.version).Bytes(common.Get()).U16(0).U16(0).U16(0).U32(0)
            .U32(offset_).Bytes(name).Bytes(format_.extra);
        Write(Fields().U32(kLocalHeaderSignature).Bytes(common.Get()).Bytes(name).Bytes(format_.extra).Get());
        Write(encryptor->Start());
        MemberReader reader(planned);
        while (const std::size_t length = reader.Next(chunk_)) {
            // Works in place, so the same buffer is written next; the plain bytes are gone until
            // the file is read again.
            encryptor->Encrypt(chunk_.data(), length);
            Write(std::string_view(reinterpret_cast<const char*>(chunk_.data()), length));
            Done(length);
        }
        Write(encryptor->Finish());
        ++count_;
    }

    // Writes the central directory and the end record; false when writing failed.
    bool Finish()
    {
        // Writing the directory moves offset_ on, so the end record can take the directory's size
        // as the difference. For the 100-byte "a.txt" with PKWARE encryption, the directory starts
        // at 30 + 5 + 12 + 100 = 147 and is 51 bytes long.
        const std::uint64_t directory = offset_;
        Write(central_.Get());
        Write(Fields().U32(kEndSignature).U16(0).U16(0).U16(count_).U16(count_).U32(offset_ - directory)
                  .U32(directory).U16(0).Get());
        // Closing flushes what is still buffered, so a full disk may show only now; this failure
        // is returned, whereas Write throws.
        out_.close();
        return !out_.fail();
    }

private:
    // The fields from "version needed" to "extra field length", alike in both headers.
    Fields CommonFields(const std::string& name, std::uint32_t crc, std::uint64_t size) const
    {
        // ASCII names read the same in either encoding, so the UTF-8 flag is set only for names
        // with a byte from 0x80 up.
        const bool ascii =
            std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        Fields fields;
        // The time half goes before the date half. The first size is the stored one and includes
        // the encryption's overhead; the second is the plain file size.
        fields.U16(format_.version)
            .U16(kEncryptedFlag | (ascii ? 0 : kUtf8NameFlag))
            .U16(format_.method)
            .U16(dosTime_ & 0xFFFF)
            .U16(dosTime_ >> 16)
            .U32(crc)
            .U32(size + format_.overhead)
            .U32(size)
            .U16(name.size())
            .U16(format_.extra.size());
        return fields;
    }

    void Write(std::string_view bytes)
    {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out_)
            throw ArchiveError("cannot write " + partial_.string() + " (is the disk full?)");
        // Every byte of the archive passes through here, which is what makes offset_ usable as a
        // file position in the headers.
        offset_ += bytes.size();
    }

    void Done(std::size_t bytes)
    {
        done_ += bytes;
        if (progress_)
            progress_(work_ == 0 ? 1.0 : static_cast<double>(done_) / static_cast<double>(work_));
    }

    fs::path partial_;
    std::ofstream out_;
    std::string password_;
    ZipEncryption encryption_;
    // Must stay declared above salts_, whose initialiser reads its saltPurpose.
    Format format_;
    std::uint32_t dosTime_;
    // Shared by all members, so the slow key derivation runs once per archive.
    SaltHash salts_;
    // A reference, so the caller's function must outlive the writer; an empty one is skipped in
    // Done.
    const std::function<void(double)>& progress_;
    std::uint64_t work_;
    std::uint64_t done_ = 0;
    // One buffer serves both passes, and its size sets how much MemberReader reads at a time.
    std::vector<std::uint8_t> chunk_ = std::vector<std::uint8_t>(kChunkSize);
    std::uint64_t offset_ = 0;
    std::uint16_t count_ = 0;
    Fields central_;
};

}  // namespace

void WriteZip(const fs::path& archive, const std::vector<ZipMemberFile>& members, std::string_view password,
              ZipEncryption encryption, std::int64_t memberTime, const std::function<void(double)>& progress)
{
    // Runs before the partial file is created, so refused input leaves nothing behind.
    const std::vector<PlannedMember> planned = Plan(archive, members, FormatOf(encryption));
    std::uint64_t work = 0;
    // Each byte counts twice, once per pass in Add, so the reported share reaches 1.0 only at the
    // end of the last second pass.
    for (const PlannedMember& member : planned)
        work += 2 * member.size;
    std::exception_ptr failure;
    const bool written = util::ReplaceByRename(archive, [&](const fs::path& partial) {
        try {
            ArchiveWriter writer(partial, password, encryption, memberTime, progress, work);
            for (const PlannedMember& member : planned)
                writer.Add(member);
            return writer.Finish();
        } catch (...) {
            // Holds the exception while the callback returns false, so that util::ReplaceByRename
            // sees an ordinary failure; the original error is rethrown once it has returned.
            failure = std::current_exception();
            return false;
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    // Reached without an exception when the final close failed or the replacement itself did.
    if (!written)
        throw ArchiveError(Where(archive) + "writing or renaming it failed");
}
