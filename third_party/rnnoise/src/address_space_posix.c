/* Linux and other POSIX systems: the reservation is an inaccessible anonymous mapping that needs no swap until used. */
#include "address_space.h"

#include <sys/mman.h>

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
