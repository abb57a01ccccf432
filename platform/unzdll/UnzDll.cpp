// UnzDll over libzip. The archive is a libzip function source over the
// caller's reader; member data goes to the caller's write callback in blocks.

#include "platform/unzdll/UnzDll.h"
#include "platform/unzdll/WinZipAes.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The state behind the caller's opaque handle. libzip's source callback keeps a raw pointer to it,
// so the object must stay at one address for as long as the zip is open; it therefore lives on the
// heap and cannot be copied.
struct UnzArchive {
    UnzReader reader{};
    uint64_t size = 0;    // of the whole archive
    uint64_t offset = 0;  // where the reader stands
    zip_error_t error{};  // of the source callback
    zip_t* zip = nullptr;

    UnzArchive() { zip_error_init(&error); }
    ~UnzArchive()
    {
        // Discarding closes the zip without writing anything. It comes before the error is
        // released because libzip may still call the source callback, which uses this object,
        // while it closes.
        if (zip != nullptr)
            zip_discard(zip);
        zip_error_fini(&error);
    }
    UnzArchive(const UnzArchive&) = delete;
    UnzArchive& operator=(const UnzArchive&) = delete;
};

namespace {

constexpr size_t kBlockSize = 64 * 1024;
// Whole blocks of this size mean that only the last piece of a member can end inside an AES block.
constexpr size_t kAesBlockSize = 256 * 1024;  // a multiple of the AES block

// Copies as much of the message as fits; the buffer is always terminated.
void SetError(char* buffer, size_t size, const std::string& message)
{
    if (buffer == nullptr || size == 0)
        return;
    // One byte is kept back for the terminator: a buffer of 8 takes at most 7 characters of a
    // longer message.
    const size_t n = message.size() < size - 1 ? message.size() : size - 1;
    std::memcpy(buffer, message.data(), n);
    buffer[n] = '\0';
}

// The offset changes only after the reader has moved, so that the position told to libzip matches
// where the reader stands.
bool SeekTo(UnzArchive& a, uint64_t offset)
{
    if (a.reader.seek(a.reader.context, static_cast<int64_t>(offset), SEEK_SET) != 0) {
        zip_error_set(&a.error, ZIP_ER_SEEK, 0);
        return false;
    }
    a.offset = offset;
    return true;
}

// Fills the buffer unless the archive ends first: libzip takes a short read for the end.
zip_int64_t Read(UnzArchive& a, void* data, zip_uint64_t length)
{
    auto* out = static_cast<unsigned char*>(data);
    zip_uint64_t done = 0;
    // The caller's reader may return fewer bytes than asked for without being at the end, so
    // reading goes on until the buffer is full or the reader returns 0.
    while (done < length) {
        const int64_t n = a.reader.read(a.reader.context, out + done, length - done);
        // A count above what was asked for is treated as a read error; accepting it would push
        // done past length and make the remaining length wrap round.
        if (n < 0 || static_cast<uint64_t>(n) > length - done) {
            zip_error_set(&a.error, ZIP_ER_READ, 0);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    a.offset += done;
    return static_cast<zip_int64_t>(done);
}

// Answers libzip's requests for the archive's bytes. A failing command leaves its reason in the
// archive's error and returns -1; libzip then fetches that reason with ZIP_SOURCE_ERROR.
zip_int64_t SourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    UnzArchive& a = *static_cast<UnzArchive*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return SeekTo(a, 0) ? 0 : -1;
    case ZIP_SOURCE_READ:
        return Read(a, data, length);
    // Nothing is released here: the reader belongs to the caller, and the UnzArchive is deleted by
    // Close or by a failing Open.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &a.error);
        if (st == nullptr)
            return -1;
        // Only the size is filled in and marked valid; libzip takes the other fields as unknown.
        // The size of the structure is the expected result for success.
        zip_stat_init(st);
        st->size = a.size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_SEEK: {
        // Turns a request relative to the start, the current position or the end into an absolute
        // offset. A target outside the archive gives -1 with the error already set, and the reader
        // is not moved.
        const zip_int64_t to = zip_source_seek_compute_offset(a.offset, a.size, data, length, &a.error);
        return to >= 0 && SeekTo(a, static_cast<uint64_t>(to)) ? 0 : -1;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(a.offset);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&a.error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        // Zero refuses an empty file. Otherwise libzip would open it as a new archive without
        // members.
        return 0;  // an empty file is no zip archive
    default:
        zip_error_set(&a.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// True when the bytes begin with a member's local header, as every zip archive does.
bool StartsLikeZip(UnzArchive& a)
{
    char start[4];
    return SeekTo(a, 0) && Read(a, start, sizeof start) == 4 && std::memcmp(start, "PK\x03\x04", 4) == 0;
}

// Needs the archive's reader as well as the error, since the answer for ZIP_ER_NOZIP depends on
// the first four bytes.
std::string OpenMessage(zip_error_t& error, UnzArchive& archive)
{
    switch (zip_error_code_zip(&error)) {
    case ZIP_ER_NOZIP:
        // Without its end record a cut-off archive looks like no archive at all.
        if (!StartsLikeZip(archive))
            return "The file is not a zip archive.";
        [[fallthrough]];
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
        return "The zip archive is damaged or incomplete.";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        return "The zip archive could not be read.";
    case ZIP_ER_MULTIDISK:
        return "The zip archive spans several disks, which is not supported.";
    case ZIP_ER_MEMORY:
        return "Not enough memory to read the zip archive.";
    default:
        return std::string("The zip archive could not be opened: ") + zip_error_strerror(&error) + ".";
    }
}

// The caller's word completes the sentence, for example "encrypted" or "compressed".
std::string NotSupported(const std::string& member, const char* what)
{
    return "\"" + member + "\" is " + what + " with a method that is not supported.";
}

// The encrypted flag changes only the wording for damaged data, where a wrong password is a second
// possible cause.
std::string ExtractMessage(zip_error_t& error, const std::string& member, bool encrypted)
{
    const std::string quoted = "\"" + member + "\"";
    switch (zip_error_code_zip(&error)) {
    case ZIP_ER_NOPASSWD:
        return quoted + " is encrypted and no password was given.";
    case ZIP_ER_WRONGPASSWD:
        return "The password for " + quoted + " is wrong.";
    case ZIP_ER_ENCRNOTSUPP:
        return NotSupported(member, "encrypted");
    case ZIP_ER_COMPNOTSUPP:
        return NotSupported(member, "compressed");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
        // A wrong password can slip past the short check of the encryption header.
        return "The data of " + quoted + (encrypted ? " is damaged, or the password is wrong." : " is damaged.");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        return "The zip archive could not be read while extracting " + quoted + ".";
    case ZIP_ER_MEMORY:
        return "Not enough memory to extract " + quoted + ".";
    default:
        return quoted + " could not be extracted: " + zip_error_strerror(&error) + ".";
    }
}

// The null test comes first because the count needs an open zip. Callers cast the index to
// unsigned only after this check, so a negative one cannot turn into a huge number.
bool ValidIndex(const UnzArchive* archive, int64_t index)
{
    return archive != nullptr && index >= 0 && index < zip_get_num_entries(archive->zip, 0);
}

UnzArchive* Open(const UnzReader* reader, char* error, size_t errorSize)
{
    // All three functions are needed before libzip is involved: seek and tell measure the archive,
    // and the callback reads and seeks.
    if (reader == nullptr || reader->read == nullptr || reader->seek == nullptr || reader->tell == nullptr) {
        SetError(error, errorSize, "No reader was given for the zip archive.");
        return nullptr;
    }
    try {
        auto archive = std::make_unique<UnzArchive>();
        archive->reader = *reader;
        void* context = reader->context;
        // The size is the position after seeking to the end; a failure of either call gives -1 and
        // is reported below. The second seek puts the reader back at 0, where the offset field
        // says it stands.
        const int64_t size = reader->seek(context, 0, SEEK_END) == 0 ? reader->tell(context) : -1;
        if (size < 0 || reader->seek(context, 0, SEEK_SET) != 0) {
            SetError(error, errorSize, "The zip archive could not be read.");
            return nullptr;
        }
        archive->size = static_cast<uint64_t>(size);

        zip_error_t openError;
        zip_error_init(&openError);
        // The source holds the plain pointer from archive.get(). Releasing the unique_ptr later
        // keeps the same object, so the pointer stays valid until Close.
        zip_source_t* source = zip_source_function_create(SourceCallback, archive.get(), &openError);
        if (source != nullptr) {
            // A central directory that disagrees with the members' own headers is refused.
            archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &openError);
            // A successful open hands the source over to the zip; after a failed one it still
            // belongs to this function and must be freed here.
            if (archive->zip == nullptr)
                zip_source_free(source);
        }
        // The message is made while the archive still exists, because it may read the first bytes
        // again through the reader.
        if (archive->zip == nullptr)
            SetError(error, errorSize, OpenMessage(openError, *archive));
        zip_error_fini(&openError);
        // On failure the unique_ptr still owns the archive and deletes it on return.
        return archive->zip != nullptr ? archive.release() : nullptr;
    } catch (const std::bad_alloc&) {
        // Exceptions must not cross the C interface, so running out of memory becomes a message
        // and a null result.
        SetError(error, errorSize, "Not enough memory to read the zip archive.");
        return nullptr;
    }
}

int64_t Count(const UnzArchive* archive)
{
    return archive != nullptr ? zip_get_num_entries(archive->zip, 0) : 0;
}

int Name(UnzArchive* archive, int64_t index, char* buffer, size_t size)
{
    if (!ValidIndex(archive, index) || buffer == nullptr)
        return -1;
    // The raw flag gives the bytes as stored, without conversion to UTF-8.
    const char* name = zip_get_name(archive->zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    if (name == nullptr)
        return -1;
    const size_t length = std::strlen(name);
    // The terminator needs room too: a name of 12 bytes fits a buffer of 13 but not one of 12. A
    // name that is too long is refused, not cut, so the caller never gets a wrong name.
    if (length >= size)
        return -1;
    std::memcpy(buffer, name, length + 1);
    return 0;
}

using ZipFile = std::unique_ptr<zip_file_t, int (*)(zip_file_t*)>;

std::string DamagedOrWrongPassword(const std::string& member)
{
    return "The data of \"" + member + "\" is damaged, or the password is wrong.";
}

// The caller's write refused a block: most often a full disk.
std::string NotWritten(const std::string& member)
{
    return "The data of \"" + member + "\" could not be written (is the disk full?).";
}

// Reads exactly length bytes; false at a read error or an early end, with the message set.
bool ReadExact(zip_file_t* file, void* data, size_t length, const std::string& member, std::string& message)
{
    // Used for encrypted members only, so both kinds of failure name the password as a possible
    // cause. An early end has no libzip error to read and gets the fixed message.
    const zip_int64_t n = zip_fread(file, data, length);
    if (n == static_cast<zip_int64_t>(length))
        return true;
    message = n < 0 ? ExtractMessage(*zip_file_get_error(file), member, true) : DamagedOrWrongPassword(member);
    return false;
}

// Gives the key length in bytes; 0 means the method is not WinZip AES, which ExtractMember uses as
// its test.
size_t AesKeySize(zip_uint16_t method)
{
    switch (method) {
    case ZIP_EM_AES_128:
        return 16;
    case ZIP_EM_AES_192:
        return 24;
    case ZIP_EM_AES_256:
        return 32;
    default:
        return 0;
    }
}

// A stored WinZip-AES member: its raw bytes (salt, password verifier, data,
// authentication code) read through libzip and decrypted here in large
// blocks, where libzip's own layer works one AES block at a time. The CRC is
// checked when the archive holds one, as libzip does.
int ExtractAesMember(UnzArchive& archive, zip_uint64_t index, const zip_stat_t& st, const char* password,
                     UnzWriteFn write, void* writeContext, const std::string& member, std::string& message)
{
    const size_t keySize = AesKeySize(st.encryption_method);
    const size_t saltSize = WinZipAes::SaltSize(keySize);
    const uint64_t overhead = saltSize + WinZipAes::kVerifierSize + WinZipAes::kCodeSize;
    // Checked before the subtraction below, which is unsigned and would wrap to a huge length. For
    // AES-256 the WinZip format has 16 bytes of salt, 2 of verifier and 10 of code, so a member
    // needs at least 28.
    if (st.comp_size < overhead) {
        message = DamagedOrWrongPassword(member);
        return -1;
    }
    // ZIP_FL_ENCRYPTED makes libzip hand out the bytes still encrypted, with salt and code
    // included.
    const ZipFile file(zip_fopen_index(archive.zip, index, ZIP_FL_ENCRYPTED), zip_fclose);
    if (file == nullptr) {
        message = ExtractMessage(*zip_get_error(archive.zip), member, true);
        return -1;
    }
    // Sized for the longest salt, the 16 bytes of AES-256; shorter keys fill less of it.
    uint8_t header[32 / 2 + WinZipAes::kVerifierSize];
    if (!ReadExact(file.get(), header, saltSize + WinZipAes::kVerifierSize, member, message))
        return -1;
    WinZipAes aes(password, header, keySize);
    // The verifier is short, so a wrong password can pass by chance. The authentication code at
    // the end catches that case.
    if (!aes.PasswordMatches(header + saltSize)) {
        message = "The password for \"" + member + "\" is wrong.";
        return -1;
    }
    const bool checkCrc = (st.valid & ZIP_STAT_CRC) != 0;
    uLong crc = crc32_z(0, nullptr, 0);
    std::vector<uint8_t> block(kAesBlockSize);
    // Data of 600 KiB is read as 256, 256 and 88 KiB. An empty member skips the loop, but its code
    // is still checked.
    for (uint64_t left = st.comp_size - overhead; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        if (!ReadExact(file.get(), block.data(), n, member, message))
            return -1;
        // Decrypts in place before the CRC is taken, as the CRC covers the plain data.
        aes.Decrypt(block.data(), n);
        if (checkCrc)
            crc = crc32_z(crc, block.data(), n);
        // Blocks reach the caller before the authentication code can be checked, so after a result
        // of -1 the data already written must not be relied on.
        if (write(writeContext, block.data(), n) != 0) {
            message = NotWritten(member);
            return -1;
        }
        left -= n;
    }
    // The code follows the data in the member, so it can be read only once the loop has used up
    // all the data.
    uint8_t code[WinZipAes::kCodeSize];
    if (!ReadExact(file.get(), code, sizeof code, member, message))
        return -1;
    if (!aes.Authentic(code) || (checkCrc && crc != st.crc)) {
        message = DamagedOrWrongPassword(member);
        return -1;
    }
    return 0;
}

// Streams one member in blocks; a failing write stops at once.
int ExtractMember(UnzArchive& archive, zip_uint64_t index, const char* password, UnzWriteFn write, void* writeContext,
                  std::string& message)
{
    const char* stored = zip_get_name(archive.zip, index, ZIP_FL_ENC_RAW);
    // A member whose name cannot be had is called by its index in messages, such as "member 3".
    const std::string member = stored != nullptr ? stored : "member " + std::to_string(index);
    zip_stat_t st;
    if (zip_stat_index(archive.zip, index, 0, &st) != 0) {
        message = ExtractMessage(*zip_get_error(archive.zip), member, false);
        return -1;
    }
    const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
    if (encrypted && !zip_encryption_method_supported(st.encryption_method, 0)) {
        message = NotSupported(member, "encrypted");
        return -1;
    }
    // An empty password counts as none, so an encrypted member is reported as lacking a password,
    // not as having a wrong one.
    if (password != nullptr && password[0] == '\0')
        password = nullptr;
    // The fields may be used only when libzip marks them as valid, so all three bits must be set
    // before the faster path is chosen.
    const zip_uint64_t aesKnown = ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE;
    // Only stored members take this path, since it decrypts but does not decompress. Compressed
    // AES members, and those with other encryption, go through libzip below.
    if (password != nullptr && (st.valid & aesKnown) == aesKnown && AesKeySize(st.encryption_method) != 0 &&
        st.comp_method == ZIP_CM_STORE)
        return ExtractAesMember(archive, index, st, password, write, writeContext, member, message);
    const ZipFile file(zip_fopen_index_encrypted(archive.zip, index, 0, password), zip_fclose);
    if (file == nullptr) {
        message = ExtractMessage(*zip_get_error(archive.zip), member, encrypted);
        return -1;
    }
    std::vector<unsigned char> block(kBlockSize);
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), block.data(), block.size());
        // libzip compares the CRC when it reaches the end and reports a mismatch as a negative
        // result, so 0 means a complete member.
        if (n == 0)
            return 0;
        if (n < 0) {
            message = ExtractMessage(*zip_file_get_error(file.get()), member, encrypted);
            return -1;
        }
        if (write(writeContext, block.data(), static_cast<uint64_t>(n)) != 0) {
            message = NotWritten(member);
            return -1;
        }
    }
}

// Checks the arguments, then turns the message of ExtractMember into the caller's buffer. The
// buffer is left untouched on success.
int Extract(UnzArchive* archive, int64_t index, const char* password, UnzWriteFn write, void* writeContext, char* error,
            size_t errorSize)
{
    if (!ValidIndex(archive, index)) {
        SetError(error, errorSize, "There is no archive member number " + std::to_string(index) + ".");
        return -1;
    }
    if (write == nullptr) {
        SetError(error, errorSize, "No destination was given for the archive member.");
        return -1;
    }
    try {
        std::string message;
        const int result =
            ExtractMember(*archive, static_cast<zip_uint64_t>(index), password, write, writeContext, message);
        if (result != 0)
            SetError(error, errorSize, message);
        return result;
    } catch (const std::bad_alloc&) {
        SetError(error, errorSize, "Not enough memory to extract the archive member.");
        return -1;
    }
}

void Close(UnzArchive* archive)
{
    // Deleting null does nothing; otherwise the destructor discards the zip. The caller's reader
    // must still be usable at this point.
    delete archive;
}

// Filled by position, so the order must follow the fields of UnzApi.
constexpr UnzApi kApi = {UNZ_API_VERSION, Open, Count, Name, Extract, Close};

}  // namespace

// The table is constant and lives as long as the library is loaded; the caller must not free it or
// use it after unloading.
extern "C" const UnzApi* UnzGetApi(void)
{
    return &kApi;
}
