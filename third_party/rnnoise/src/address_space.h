#ifndef HUSHLING_ADDRESS_SPACE_H
#define HUSHLING_ADDRESS_SPACE_H

/* The operating system's part of a module's linear memory: a range reserved without access rights, made readable and
 * writable from its start as the memory grows, and released whole with its instance. One file per platform holds
 * these calls: address_space_posix.c and address_space_windows.c. */
#include <stddef.h>

/* Returns the start of a new reservation of size bytes, or NULL when the address space is exhausted. */
void* address_space_reserve (size_t size);

/* Makes size bytes from start, inside a reservation, readable and writable. Returns 0, or -1 when out of memory. */
int address_space_commit (void* start, size_t size);

/* Releases a whole reservation, as returned by address_space_reserve with the same size. */
void address_space_release (void* reservation, size_t size);

/* Contents that many reservations start from. Where the system allows it, every place an image is mapped shares the
 * image's pages until it writes to one, so that only the pages written cost memory there: on Linux and other POSIX
 * systems. On Windows each place gets a copy. */
typedef struct AddressSpaceImage AddressSpaceImage;

/* Keeps size bytes from contents, a whole number of 64 KiB blocks. Returns NULL when out of memory or files. */
AddressSpaceImage* address_space_image_create (const void* contents, size_t size);

/* Makes the image's bytes appear from start, inside a reservation: readable, writable, private to that reservation.
 * Returns 0, or -1 when out of memory. The image may be released while such places still exist. */
int address_space_image_map (const AddressSpaceImage* image, void* start);

/* Accepts NULL. */
void address_space_image_release (AddressSpaceImage* image);

#endif
