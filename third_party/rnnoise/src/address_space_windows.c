/* Windows: reserved address space costs nothing until committed, and only the committed part counts against the
 * system's commit limit, so the memory is committed as it grows rather than up front. */
#include "address_space.h"

#include <windows.h>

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
