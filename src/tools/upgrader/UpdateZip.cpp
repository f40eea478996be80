/*
 * Moves data between ZIP archives and plain files through minizip, in blocks of 64 KiB. Unpacking
 * walks the archive's directory and hands each entry to a helper that writes one output file and
 * deletes it again when the entry fails; packing creates a new archive with a single deflated
 * entry. Both directions answer 0 for success and 1 for failure, and an archive that was opened is
 * closed on every way out.
 */
#include "UpdateZip.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "KwPlatformFiles.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// One entry to aOut; false, with nothing left at aOut (an earlier entry's output neither), on any failure.
bool ExtractCurrent(unzFile aZip, const char* aPassword, const std::string& aOut)
{
    if (unzOpenCurrentFilePassword(aZip, aPassword) != UNZ_OK) {
        DeleteFileA(aOut.c_str());
        return false;
    }
    FILE* out = KwPlatformFopen(aOut.c_str(), "wb");
    bool ok = out != nullptr;
    std::vector<char> chunk(kChunk);
    while (ok) {
        int got = unzReadCurrentFile(aZip, chunk.data(), static_cast<unsigned>(chunk.size()));
        // A negative count is a minizip error, 0 is the end of the entry.
        if (got < 0) {
            ok = false;
        } else if (got == 0) {
            break;
        } else if (fwrite(chunk.data(), 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
            ok = false;
        }
    }
    // The CRC is checked when the entry is closed.
    if (unzCloseCurrentFile(aZip) != UNZ_OK) {
        ok = false;
    }
    // fclose writes out what is still buffered, so a full disk may show only here.
    if (out != nullptr && fclose(out) != 0) {
        ok = false;
    }
    if (!ok) {
        DeleteFileA(aOut.c_str());
    }
    return ok;
}

} // namespace

int UnzipFile(const char* aZipPath, const char* aPassword, const char* aOutPath)
{
    if (aZipPath == nullptr) {
        return 1;
    }
    unzFile zip = unzOpen64(KwPlatformToNativePath(aZipPath).c_str());
    if (zip == nullptr) {
        return 1;
    }
    unz_global_info64 info;
    if (unzGetGlobalInfo64(zip, &info) != UNZ_OK) {
        unzClose(zip);
        return 1;
    }
    // Starts true so that an archive without entries counts as unpacked. Each entry overwrites it;
    // with a fixed aOutPath it thus tells about the file left there.
    bool last = true;
    int at = unzGoToFirstFile(zip);
    for (ZPOS64_T n = 0; n < info.number_entry && at == UNZ_OK; ++n, at = unzGoToNextFile(zip)) {
        std::string out;
        if (aOutPath != nullptr) {
            out = aOutPath;
        } else {
            char name[260] = {};
            unzGetCurrentFileInfo64(zip, nullptr, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
            out = name;
        }
        last = ExtractCurrent(zip, aPassword, out);
    }
    unzClose(zip);
    return last ? 0 : 1;
}

int ZipFile(const char* aSrcPath, const char* aPassword, const char* aZipPath)
{
    if (aSrcPath == nullptr || aZipPath == nullptr) {
        return 1;
    }
    zipFile zip = zipOpen64(KwPlatformToNativePath(aZipPath).c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return 1;
    }
    const char* name = strchr(aSrcPath, '\\');
    name = name != nullptr ? name : aSrcPath;
    zip_fileinfo info;
    memset(&info, 0, sizeof(info));
    bool ok =
        zipOpenNewFileInZip3_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, aPassword, 0, 0) == ZIP_OK;
    FILE* in = ok ? KwPlatformFopen(aSrcPath, "rb") : nullptr;
    ok = ok && in != nullptr;
    std::vector<char> chunk(kChunk);
    while (ok) {
        size_t got = fread(chunk.data(), 1, chunk.size(), in);
        if (got == 0) {
            // fread gives 0 at the end and on an error alike; ferror tells them apart.
            ok = ferror(in) == 0;
            break;
        }
        ok = zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(got)) == ZIP_OK;
    }
    if (in != nullptr) {
        fclose(in);
    }
    if (zipCloseFileInZip(zip) != ZIP_OK) {
        ok = false;
    }
    // zipClose writes the central directory, which readers need to find the entry, so its failure
    // fails the whole call.
    if (zipClose(zip, nullptr) != ZIP_OK) {
        ok = false;
    }
    return ok ? 0 : 1;
}
