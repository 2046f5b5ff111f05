#ifndef HUSHLING_MEMORY_IMAGE_H
#define HUSHLING_MEMORY_IMAGE_H

/* A module instance's linear memory as it stands, kept so that further instances can start from it without running
 * the module's initialisation again. Only the stretch that holds anything but zeros is kept, and where the system
 * allows it every instance made from the image shares those pages until it writes to them (address_space.h). */
#include <wasm-rt.h>

typedef struct MemoryImage MemoryImage;

/* Returns NULL when out of memory or files. */
MemoryImage* memory_image_capture (const wasm_rt_memory_t* memory);

/* Gives memory a reservation of its own that holds the image, as allocate (the runtime's allocation for the copy of
 * the module that will use it) does for a memory of zeros. Traps when out of address space or memory; the matching
 * free then releases whatever was made. */
void memory_image_allocate (wasm_rt_memory_t* memory, const MemoryImage* image,
                            void (*allocate) (wasm_rt_memory_t*, uint32_t, uint32_t));

/* Accepts NULL. Memories made from the image keep their contents. */
void memory_image_release (MemoryImage* image);

#endif
