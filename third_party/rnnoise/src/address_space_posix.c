/* Linux and other POSIX systems: the reservation is an inaccessible anonymous mapping that needs no swap until used.
 * An image is an unnamed shared-memory file that every place maps privately: its pages are shared until written. */
#define _GNU_SOURCE
#include "address_space.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

struct AddressSpaceImage
{
    int file;
    size_t size;
};

enum { zeroCheckSize = 4096 };

void* address_space_reserve (size_t size)
{
    void* const reservation = mmap (NULL, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return reservation == MAP_FAILED ? NULL : reservation;
}

int address_space_commit (void* start, size_t size)
{
    return mprotect (start, size, PROT_READ | PROT_WRITE) == 0 ? 0 : -1;
}

void address_space_release (void* reservation, size_t size)
{
    munmap (reservation, size);
}

/* A file that lives in memory only, has no name anyone could open, and is closed across exec. */
static int createMemoryFile (void)
{
#if defined(__linux__)
    return memfd_create ("hushling-rnnoise-image", MFD_CLOEXEC | MFD_ALLOW_SEALING);
#else
    char name[64];
    snprintf (name, sizeof name, "/hushling-rnnoise-%ld-%p", (long) getpid(), (void*) name);
    const int file = shm_open (name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (file >= 0)
        shm_unlink (name);
    return file;
#endif
}

static int isZero (const unsigned char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return 0;
    return 1;
}

AddressSpaceImage* address_space_image_create (const void* contents, size_t size)
{
    AddressSpaceImage* const image = malloc (sizeof (AddressSpaceImage));
    if (image == NULL)
        return NULL;

    image->size = size;
    image->file = createMemoryFile();

    void* const written = image->file >= 0 && ftruncate (image->file, (off_t) size) == 0
                              ? mmap (NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, image->file, 0)
                              : MAP_FAILED;

    if (written == MAP_FAILED)
    {
        address_space_image_release (image);
        return NULL;
    }

    /* Zeros are left as holes, which cost no memory until some place touches them. */
    for (size_t offset = 0; offset < size; offset += zeroCheckSize)
        if (! isZero ((const unsigned char*) contents + offset, zeroCheckSize))
            memcpy ((unsigned char*) written + offset, (const unsigned char*) contents + offset, zeroCheckSize);

    munmap (written, size);

#if defined(F_ADD_SEALS)
    /* Nothing may change the contents that every place shares, not even through this file. */
    fcntl (image->file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
#endif

    return image;
}

int address_space_image_map (const AddressSpaceImage* image, void* start)
{
    void* const mapped = mmap (start, image->size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_NORESERVE,
                               image->file, 0);
    if (mapped != start)
        return -1;

#if defined(MADV_POPULATE_READ)
    /* Maps the shared pages in now, copying none, so that the first frame on the audio thread does not fault them in.
     * Kernels before Linux 5.14 refuse the advice; the pages then come in on first touch. */
    madvise (start, image->size, MADV_POPULATE_READ);
#endif

    return 0;
}

void address_space_image_release (AddressSpaceImage* image)
{
    if (image == NULL)
        return;

    if (image->file >= 0)
        close (image->file);

    free (image);
}
