/* UnzDll: reads zip archives for the setup program. The program loads the
   library by full path and asks for UnzGetApi only. The library never touches
   the file system: it reads the archive through the caller's reader and hands
   member data to the caller's write callback. */
#ifndef ORLISTO_UNZDLL_H
#define ORLISTO_UNZDLL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define UNZ_API_VERSION 1

typedef struct UnzReader {
    void* context;
    int64_t (*read)(void* context, void* buffer, uint64_t length); /* bytes read, 0 at end, -1 on error */
    int (*seek)(void* context, int64_t offset, int whence);        /* SEEK_SET/CUR/END; 0 on success */
    int64_t (*tell)(void* context);                                 /* -1 on error */
} UnzReader;

typedef int (*UnzWriteFn)(void* context, const void* data, uint64_t length); /* 0 on success */

typedef struct UnzArchive UnzArchive;

typedef struct UnzApi {
    uint32_t version; /* UNZ_API_VERSION */
    /* Reads the central directory; null with a message in error when the bytes are no readable zip archive. */
    UnzArchive* (*open)(const UnzReader* reader, char* error, size_t errorSize);
    int64_t (*count)(const UnzArchive* archive);
    /* Member name as stored, NUL-terminated; 0 on success, -1 for a bad index or a name that doesn't fit. */
    int (*name)(UnzArchive* archive, int64_t index, char* buffer, size_t size);
    /* Streams the member's data to write in blocks; password may be null or "". 0 on success, else -1 with a message. */
    int (*extract)(UnzArchive* archive, int64_t index, const char* password, UnzWriteFn write, void* writeContext,
                   char* error, size_t errorSize);
    void (*close)(UnzArchive* archive);
} UnzApi;

#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
const UnzApi* UnzGetApi(void);

#ifdef __cplusplus
}
#endif

#endif
