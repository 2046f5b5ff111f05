/* Windows: reserved address space costs nothing until committed, and only the committed part counts against the
 * system's commit limit, so the memory is committed as it grows rather than up front. An image is copied into every
 * place: sharing its pages would take placeholder mappings (Windows 10 1803 and later) inside the reservation. */
#include "address_space.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>

struct AddressSpaceImage
{
    size_t size;
    unsigned char contents[];
};

void* address_space_reserve (size_t size)
{
    return VirtualAlloc (NULL, size, MEM_RESERVE, PAGE_NOACCESS);
}

int address_space_commit (void* start, size_t size)
{
    return VirtualAlloc (start, size, MEM_COMMIT, PAGE_READWRITE) != NULL ? 0 : -1;
}

void address_space_release (void* reservation, size_t size)
{
    (void) size; /* Windows releases a reservation whole, by its start. */
    VirtualFree (reservation, 0, MEM_RELEASE);
}

AddressSpaceImage* address_space_image_create (const void* contents, size_t size)
{
    AddressSpaceImage* const image = malloc (sizeof (AddressSpaceImage) + size);
    if (image == NULL)
        return NULL;

    image->size = size;
    memcpy (image->contents, contents, size);
    return image;
}

int address_space_image_map (const AddressSpaceImage* image, void* start)
{
    if (address_space_commit (start, image->size) != 0)
        return -1;

    memcpy (start, image->contents, image->size);
    return 0;
}

void address_space_image_release (AddressSpaceImage* image)
{
    free (image);
}
