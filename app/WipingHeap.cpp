// The window's heap wipes every block it frees.
//
// The toolkit keeps copies of the text a line edit shows: the text it lays out
// for drawing, the strings its signals and its validator pass around, the key
// events that carried each character. Zanfo wipes the copies it holds itself,
// but not the toolkit's; those were freed with the typed password still in
// them (one UTF-16 copy after most Decodify runs, found in memory images of the
// window), and freed memory stays in the process until it is reused. So the
// window's allocator wipes each block as it frees it, and each old block that
// realloc leaves behind. zanfo-cli needs none of this: its passwords never
// leave storage that wipes itself.
//
// These replace the C library's allocation functions in this program only, as
// the C library allows; each calls the library's own. Builds with a sanitizer
// keep the sanitizer's allocator instead.
#include <malloc.h>

#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

void Wipe(void* block)
{
    if (block) ::explicit_bzero(block, ::malloc_usable_size(block));
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) { return __libc_calloc(count, size); }

void free(void* block)
{
    Wipe(block);
    __libc_free(block);
}

// A block that grows or shrinks may move: the old one is wiped before it goes.
void* realloc(void* block, std::size_t size)
{
    if (!block) return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t usable = ::malloc_usable_size(block);
    if (size <= usable) return block;  // it fits where it is
    void* moved = __libc_malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, usable);
    free(block);
    return moved;
}

void* memalign(std::size_t alignment, std::size_t size) { return __libc_memalign(alignment, size); }

void* aligned_alloc(std::size_t alignment, std::size_t size) { return __libc_memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1))) return 22;  // EINVAL
    void* block = __libc_memalign(alignment, size);
    if (!block) return 12;  // ENOMEM
    *out = block;
    return 0;
}

void* valloc(std::size_t size) { return __libc_memalign(4096, size); }

}  // extern "C"
