/* The wasm2c runtime for a module that lives inside a host's process: no signal handler, no process-wide state
 * touched while a module runs, and every reservation released when its instance is freed. It serves both compiled
 * copies of the module (compiled_module.h), which differ only in how a memory is reserved. */
#include "address_space.h"
#include "compiled_module.h"
#include "memory_image.h"
#include "wasm_trap.h"

#include <wasm-rt.h>

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#if !WASM_RT_MEMCHECK_SIGNAL_HANDLER || !WASM_RT_SKIP_SIGNAL_RECOVERY || WASM_RT_USE_STACK_DEPTH_COUNT
#error "The runtime is built as the guarded copy is, with no signal recovery or depth counting"
#endif

enum
{
    pageSize = 65536,
    maximumFunctionTypes = 64,
    maximumValuesPerFunctionType = 16
};

/* Generated code addresses memory with a 32-bit index plus a 32-bit offset, so no access reaches beyond 8 GiB plus
 * the widest value; reserving that much without access rights makes any stray access of the guarded copy fault
 * instead of landing in another mapping. */
static const size_t guardedReservationSize = ((size_t) 1 << 33) + pageSize;

_Thread_local jmp_buf* wasm_trap_landing;

typedef struct
{
    uint32_t parameterCount, resultCount;
    wasm_rt_type_t values[maximumValuesPerFunctionType];
} FunctionType;

/* Written only while the module initialises, which the wrapper runs exactly once. */
static FunctionType functionTypes[maximumFunctionTypes];
static uint32_t functionTypeCount;

bool wasm_rt_is_initialized (void)
{
    return true;
}

void wasm_rt_trap (wasm_rt_trap_t code)
{
    if (wasm_trap_landing == NULL)
        abort();

    longjmp (*wasm_trap_landing, (int) code);
}

uint32_t wasm_rt_register_func_type (uint32_t parameterCount, uint32_t resultCount, ...)
{
    FunctionType type = { parameterCount, resultCount, { 0 } };

    if (parameterCount + resultCount > maximumValuesPerFunctionType)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);

    va_list values;
    va_start (values, resultCount);
    for (uint32_t i = 0; i < parameterCount + resultCount; ++i)
        type.values[i] = (wasm_rt_type_t) va_arg (values, int);
    va_end (values);

    /* Equal signatures share an index: indirect calls compare these indices. */
    for (uint32_t i = 0; i < functionTypeCount; ++i)
        if (memcmp (&functionTypes[i], &type, sizeof type) == 0)
            return i + 1;

    if (functionTypeCount == maximumFunctionTypes)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);

    functionTypes[functionTypeCount++] = type;
    return functionTypeCount;
}

static void allocateMemory (wasm_rt_memory_t* memory, uint32_t initialPages, uint32_t maximumPages,
                            size_t reservationSize)
{
    memory->data = NULL;

    if (initialPages > maximumPages || maximumPages > 65535)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);

    void* const reservation = address_space_reserve (reservationSize);
    if (reservation == NULL)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);

    memory->data = reservation;
    memory->pages = 0;
    memory->size = 0;
    memory->max_pages = maximumPages;

    if (wasm_rt_grow_memory (memory, initialPages) == UINT32_MAX)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);
}

void wasm_rt_allocate_memory (wasm_rt_memory_t* memory, uint32_t initialPages, uint32_t maximumPages)
{
    allocateMemory (memory, initialPages, maximumPages, guardedReservationSize);
}

/* A reservation this tight cannot grow in place, so the memory never grows: RNNoise allocates nothing once its state
 * is made, and the module starts with room for that. */
void wasm_rt_allocate_checked_memory (wasm_rt_memory_t* memory, uint32_t initialPages, uint32_t maximumPages)
{
    if (initialPages > maximumPages)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);

    allocateMemory (memory, initialPages, initialPages, (size_t) initialPages * pageSize);
}

uint32_t wasm_rt_grow_memory (wasm_rt_memory_t* memory, uint32_t pages)
{
    const uint32_t oldPages = memory->pages;

    if (pages > memory->max_pages - oldPages)
        return UINT32_MAX;

    const size_t oldSize = (size_t) oldPages * pageSize;
    const size_t newSize = (size_t) (oldPages + pages) * pageSize;

    if (pages > 0 && address_space_commit (memory->data + oldSize, newSize - oldSize) != 0)
        return UINT32_MAX;

    memory->pages = oldPages + pages;
    memory->size = (uint32_t) newSize;
    return oldPages;
}

void wasm_rt_free_memory (wasm_rt_memory_t* memory)
{
    if (memory->data != NULL)
        address_space_release (memory->data, guardedReservationSize);

    memory->data = NULL;
}

void wasm_rt_free_checked_memory (wasm_rt_memory_t* memory)
{
    if (memory->data != NULL)
        address_space_release (memory->data, (size_t) memory->max_pages * pageSize);

    memory->data = NULL;
}

struct MemoryImage
{
    uint32_t pages, maximumPages;
    uint32_t firstPage;          /* where contents starts, in 64 KiB pages */
    AddressSpaceImage* contents; /* pages firstPage onwards, up to the last that holds anything; NULL if none does */
};

static bool isZeroPage (const uint8_t* page)
{
    uint64_t bits = 0;

    for (size_t offset = 0; offset < pageSize; offset += sizeof bits)
    {
        uint64_t word;
        memcpy (&word, page + offset, sizeof word);
        bits |= word;
    }

    return bits == 0;
}

MemoryImage* memory_image_capture (const wasm_rt_memory_t* memory)
{
    MemoryImage* const image = calloc (1, sizeof (MemoryImage));
    if (image == NULL)
        return NULL;

    image->pages = memory->pages;
    image->maximumPages = memory->max_pages;
    uint32_t first = memory->pages, last = 0;

    for (uint32_t page = 0; page < memory->pages; ++page)
    {
        if (! isZeroPage (memory->data + (size_t) page * pageSize))
        {
            first = first < page ? first : page;
            last = page;
        }
    }

    if (first < memory->pages)
    {
        image->firstPage = first;
        image->contents = address_space_image_create (memory->data + (size_t) first * pageSize,
                                                      (size_t) (last - first + 1) * pageSize);
        if (image->contents == NULL)
        {
            free (image);
            return NULL;
        }
    }

    return image;
}

void memory_image_allocate (wasm_rt_memory_t* memory, const MemoryImage* image,
                            void (*allocate) (wasm_rt_memory_t*, uint32_t, uint32_t))
{
    allocate (memory, image->pages, image->maximumPages);

    if (image->contents != NULL
        && address_space_image_map (image->contents, memory->data + (size_t) image->firstPage * pageSize) != 0)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);
}

void memory_image_release (MemoryImage* image)
{
    if (image == NULL)
        return;

    address_space_image_release (image->contents);
    free (image);
}

void wasm_rt_allocate_funcref_table (wasm_rt_funcref_table_t* table, uint32_t elements, uint32_t maximumElements)
{
    table->data = calloc (elements, sizeof (wasm_rt_funcref_t));
    if (table->data == NULL && elements > 0)
        wasm_rt_trap (WASM_RT_TRAP_EXHAUSTION);

    table->size = elements;
    table->max_size = maximumElements;
}

void wasm_rt_free_funcref_table (wasm_rt_funcref_table_t* table)
{
    free (table->data);
    table->data = NULL;
}
