/* Counts the live heap allocations of the process it is preloaded into (LD_PRELOAD), for the soak
 * run's --count-allocations: on SIGUSR1 it appends "<allocations> <bytes>" to the file named by
 * SOAK_ALLOCATIONS_FILE. The program itself is not changed; every malloc, calloc, realloc, free
 * and aligned allocation passes through here to glibc's own.
 *
 * Built by soak.py with the system's C compiler: cc -O2 -shared -fPIC. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* block);

static atomic_long liveCount;
static atomic_long liveBytes;
static const char* reportPath;

static void* counted(void* block) {
    if (block != NULL) {
        atomic_fetch_add(&liveCount, 1);
        atomic_fetch_add(&liveBytes, (long)malloc_usable_size(block));
    }
    return block;
}

static void uncount(void* block) {
    if (block != NULL) {
        atomic_fetch_sub(&liveCount, 1);
        atomic_fetch_sub(&liveBytes, (long)malloc_usable_size(block));
    }
}

void* malloc(size_t size) {
    return counted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) {
    return counted(__libc_calloc(count, size));
}

void free(void* block) {
    uncount(block);
    __libc_free(block);
}

void* realloc(void* block, size_t size) {
    const long before = block != NULL ? (long)malloc_usable_size(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved == NULL && size != 0) {
        return NULL; /* the old block stays as it was */
    }
    if (block != NULL) {
        atomic_fetch_sub(&liveCount, 1);
        atomic_fetch_sub(&liveBytes, before);
    }
    return counted(moved);
}

void* memalign(size_t alignment, size_t size) {
    return counted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    void* block = memalign(alignment, size);
    if (block == NULL) {
        return ENOMEM;
    }
    *result = block;
    return 0;
}

void* valloc(size_t size) {
    return memalign((size_t)sysconf(_SC_PAGESIZE), size);
}

/* Decimal digits of value at the end of buffer; returns where they begin. */
static char* digits(long value, char* end) {
    const int negative = value < 0;
    unsigned long rest = negative ? 0ul - (unsigned long)value : (unsigned long)value;
    do {
        *--end = (char)('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) {
        *--end = '-';
    }
    return end;
}

/* Only async-signal-safe calls: open, write, close. */
static void report(int signal) {
    (void)signal;
    char line[64];
    char* end = line + sizeof line;
    *--end = '\n';
    end = digits(atomic_load(&liveBytes), end);
    *--end = ' ';
    end = digits(atomic_load(&liveCount), end);
    const int file = open(reportPath, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (file >= 0) {
        ssize_t written = write(file, end, (size_t)(line + sizeof line - end));
        (void)written;
        close(file);
    }
}

__attribute__((constructor)) static void start(void) {
    reportPath = getenv("SOAK_ALLOCATIONS_FILE");
    if (reportPath != NULL) {
        struct sigaction action = {0};
        action.sa_handler = report;
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &action, NULL);
    }
}
