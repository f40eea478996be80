/*
 * Implements file mappings on mmap: a mapping object owns a descriptor, handles and views share
 * that object, and the last one to go closes it. Creating or opening yields a handle, mapping a
 * view turns the handle into an address, and unmapping finds the view by that address. One
 * module-wide mutex guards the name and view tables. Closing the handle therefore does not
 * invalidate views that are still mapped.
 */
#include "KwPlatformFileMapping.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "KwPlatformThreads.h"
#include "internal/KwPlatformFilesInternal.h"

namespace {

constexpr ULONGLONG kMappingGranularity = 64 * 1024;
constexpr size_t kPopulateLimit = 1 << 20;

// A mapping object: its own descriptor of the file (or of anonymous memory), closed with the last user.
struct CKwMapping
{
    int m_fd = -1;
    ULONGLONG m_size = 0;
    DWORD m_protect = 0;
    std::string m_name;

    ~CKwMapping()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
};

struct CKwView
{
    size_t m_length;
    std::shared_ptr<CKwMapping> m_mapping; // a view keeps its object
};

// Names hold weak references, so a name alone does not keep an object alive. An entry can outlast
// its object, which is why each lookup must test the result of lock(). Views are keyed by their
// start address.
struct CKwMappingModule
{
    std::mutex m_lock;
    std::map<std::string, std::weak_ptr<CKwMapping>> m_names;
    std::map<uintptr_t, CKwView> m_views;
};

CKwMappingModule& MappingModule()
{
    static CKwMappingModule* s_module = new CKwMappingModule; // views may outlive static destruction
    return *s_module;
}

thread_local int t_mapSucceedFirst = -1;
thread_local int t_mapFailures = 0;

// Counts down on the calling thread only. Set to (2, 1), the first two calls return false, the
// third returns true and switches the injection off, and later calls return false again.
bool InjectedMapFailure()
{
    if (t_mapFailures <= 0 || t_mapSucceedFirst < 0) {
        return false;
    }
    if (t_mapSucceedFirst > 0) {
        --t_mapSucceedFirst;
        return false;
    }
    if (--t_mapFailures == 0) {
        t_mapSucceedFirst = -1;
    }
    return true;
}

HANDLE Fail(DWORD aError)
{
    SetLastError(aError);
    return nullptr;
}

HANDLE InsertMapping(std::shared_ptr<CKwMapping> aMapping)
{
    return KwPlatformHandleInsert(std::move(aMapping), KwPlatformHandleKindMapping);
}

} // namespace

HANDLE CreateFileMappingA(HANDLE aFile, LPSECURITY_ATTRIBUTES aAttributes, DWORD aProtect, DWORD aMaximumSizeHigh,
                          DWORD aMaximumSizeLow, LPCSTR aName)
{
    (void)aAttributes;
    // The two halves form one 64-bit size: high 1 and low 0 ask for 4 GiB.
    ULONGLONG wanted = (static_cast<ULONGLONG>(aMaximumSizeHigh) << 32) | aMaximumSizeLow;
    // Only the low byte holds the page protection; section flags such as SEC_COMMIT lie above it
    // and are dropped here.
    DWORD protect = aProtect & 0xFFu;
    if (protect != PAGE_READONLY && protect != PAGE_READWRITE && protect != PAGE_WRITECOPY) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    CKwMappingModule& module = MappingModule();
    // Held from the name lookup to the registration, so two threads creating the same name cannot
    // end up with two objects.
    std::lock_guard<std::mutex> guard(module.m_lock);
    std::string name = aName != nullptr ? aName : "";
    if (!name.empty()) {
        auto it = module.m_names.find(name);
        // A live object of that name wins: the caller gets another handle to it, and the requested
        // file, size and protection are not applied. ERROR_ALREADY_EXISTS tells this apart from a
        // new mapping.
        std::shared_ptr<CKwMapping> existing = it != module.m_names.end() ? it->second.lock() : nullptr;
        if (existing) {
            HANDLE handle = InsertMapping(existing);
            SetLastError(handle != nullptr ? ERROR_ALREADY_EXISTS : GetLastError());
            return handle;
        }
    }
    auto mapping = std::make_shared<CKwMapping>();
    mapping->m_protect = protect;
    mapping->m_name = name;
    if (aFile == INVALID_HANDLE_VALUE) {
        if (wanted == 0) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        mapping->m_fd = memfd_create("kw-mapping", MFD_CLOEXEC);
        // The descriptor is already stored in the object, so the early return closes it through
        // the destructor.
        if (mapping->m_fd < 0 || ftruncate(mapping->m_fd, static_cast<off_t>(wanted)) != 0) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        mapping->m_size = wanted;
    } else {
        int fd = KwFilesDescriptorOf(aFile);
        if (fd < 0) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        // O_RDONLY is 0 and cannot be tested as a bit, so the masked mode is compared as a whole.
        // Write-only files are refused because mmap needs a readable descriptor; PAGE_WRITECOPY
        // needs no write access, since its changes stay private.
        int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
        bool canRead = mode == O_RDONLY || mode == O_RDWR;
        bool canWrite = mode == O_WRONLY || mode == O_RDWR;
        if (!canRead || (protect == PAGE_READWRITE && !canWrite)) {
            return Fail(ERROR_ACCESS_DENIED);
        }
        struct stat st
        {};
        if (fstat(fd, &st) != 0) {
            return Fail(ERROR_ACCESS_DENIED);
        }
        ULONGLONG fileSize = static_cast<ULONGLONG>(st.st_size);
        ULONGLONG size = wanted == 0 ? fileSize : wanted;
        if (size == 0) {
            return Fail(ERROR_FILE_INVALID);
        }
        // The file is grown to the mapping's size first, because touching a mapped page wholly
        // beyond the end of the file raises SIGBUS. Growing changes the file itself, so it
        // requires PAGE_READWRITE.
        if (size > fileSize) {
            if (protect != PAGE_READWRITE) {
                return Fail(ERROR_ACCESS_DENIED);
            }
            if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
                return Fail(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
            }
        }
        // A duplicate of its own lets the mapping go on working after the caller closes the file
        // handle.
        mapping->m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (mapping->m_fd < 0) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        mapping->m_size = size;
    }
    HANDLE handle = InsertMapping(mapping);
    if (handle == nullptr) {
        return nullptr;
    }
    if (!name.empty()) {
        module.m_names[name] = mapping;
    }
    // Clears any older error, so a caller testing for ERROR_ALREADY_EXISTS after success does not
    // take a new mapping for an existing one.
    SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMappingA(DWORD aDesiredAccess, BOOL aInheritHandle, LPCSTR aName)
{
    (void)aDesiredAccess;
    (void)aInheritHandle;
    if (aName == nullptr || *aName == '\0') {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    CKwMappingModule& module = MappingModule();
    std::lock_guard<std::mutex> guard(module.m_lock);
    auto it = module.m_names.find(aName);
    std::shared_ptr<CKwMapping> existing = it != module.m_names.end() ? it->second.lock() : nullptr;
    if (!existing) {
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    return InsertMapping(existing);
}

LPVOID MapViewOfFileEx(HANDLE aMapping, DWORD aDesiredAccess, DWORD aOffsetHigh, DWORD aOffsetLow, SIZE_T aBytes,
                       LPVOID aBaseAddress)
{
    (void)aBaseAddress;
    // This reference keeps the object and its descriptor alive through the call, even if another
    // thread closes the handle meanwhile.
    std::shared_ptr<CKwMapping> mapping =
        std::static_pointer_cast<CKwMapping>(KwPlatformHandleLookup(aMapping, KwPlatformHandleKindMapping));
    if (!mapping) {
        return nullptr;
    }
    ULONGLONG offset = (static_cast<ULONGLONG>(aOffsetHigh) << 32) | aOffsetLow;
    if (offset % kMappingGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // FILE_MAP_ALL_ACCESS holds the copy bit too: a view is copy-on-write only when asked for that alone.
    bool copy = (aDesiredAccess & (FILE_MAP_COPY | FILE_MAP_WRITE | FILE_MAP_READ)) == FILE_MAP_COPY;
    bool write = (aDesiredAccess & FILE_MAP_WRITE) != 0;
    // The offset is compared with the size before the subtraction, which would otherwise wrap
    // around. For a size of 100000 and offset 65536, 34464 bytes remain: asking for 40000 is
    // refused, and asking for 0 maps all 34464.
    if ((write && mapping->m_protect != PAGE_READWRITE) || offset > mapping->m_size ||
        (aBytes != 0 && aBytes > mapping->m_size - offset) || (aBytes == 0 && offset == mapping->m_size)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (InjectedMapFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    size_t length = aBytes != 0 ? aBytes : static_cast<size_t>(mapping->m_size - offset);
    // A copy view is writable too, but MAP_PRIVATE keeps its changes out of the file, so this
    // works even with a read-only descriptor.
    int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
    // Small views (stream windows) are read in with the call: one call instead of a fault per page.
    int flags = (copy ? MAP_PRIVATE : MAP_SHARED) | (length <= kPopulateLimit ? MAP_POPULATE : 0);
    void* view = mmap(nullptr, length, prot, flags, mapping->m_fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    CKwMappingModule& module = MappingModule();
    std::lock_guard<std::mutex> guard(module.m_lock);
    module.m_views[reinterpret_cast<uintptr_t>(view)] = CKwView{length, mapping};
    return view;
}

LPVOID MapViewOfFile(HANDLE aMapping, DWORD aDesiredAccess, DWORD aOffsetHigh, DWORD aOffsetLow, SIZE_T aBytes)
{
    return MapViewOfFileEx(aMapping, aDesiredAccess, aOffsetHigh, aOffsetLow, aBytes, nullptr);
}

BOOL UnmapViewOfFile(LPCVOID aBaseAddress)
{
    std::shared_ptr<CKwMapping> keep; // released outside the lock
    CKwMappingModule& module = MappingModule();
    std::lock_guard<std::mutex> guard(module.m_lock);
    auto it = module.m_views.find(reinterpret_cast<uintptr_t>(aBaseAddress));
    if (it == module.m_views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    // Unmapping happens under the lock: another thread's mmap may get this address at once, but
    // can register it only after the old entry is erased. Otherwise the erase could remove the new
    // view's entry.
    munmap(const_cast<void*>(aBaseAddress), it->second.m_length);
    keep = std::move(it->second.m_mapping);
    module.m_views.erase(it);
    return TRUE;
}

// Applies to the calling thread. Injection is reached only by requests that passed the handle,
// alignment and access checks, so refused ones do not use up the counts. A negative aSucceedFirst
// turns it off.
void KwPlatformMapViewFailForTesting(int aSucceedFirst, int aFailures)
{
    t_mapSucceedFirst = aSucceedFirst;
    t_mapFailures = aSucceedFirst < 0 ? 0 : aFailures;
}
