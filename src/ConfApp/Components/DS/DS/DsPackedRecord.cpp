#include "DsPackedRecord.h"

#include <memory>
#include <new>

#include "CDsBlock.h"
#include "CPackLib.h"
#include "KwLog.h"

int DsWritePackedRecord(CDsMemArchive& aArchive, const uint8_t* aBytes, uint32_t aLength, CPackLib& aPack)
{
    if (aBytes == nullptr || aLength == 0)
        return 0;
    // Room the packer fills itself: no zero-filling of a buffer as long as the page.
    std::unique_ptr<uint8_t[]> packed;
    int packedLength = 0;
    if (aLength > kDsPackThreshold && aLength <= 0x7FFFFFFFu && aPack.IsAvailable()) {
        packed.reset(new (std::nothrow) uint8_t[aLength]);
        packedLength = packed ? static_cast<int>(aLength) : 0;
        if (!packed || aPack.Compress(aBytes, static_cast<int>(aLength), packed.get(), &packedLength) != 0 ||
            packedLength <= 0 || static_cast<uint32_t>(packedLength) >= aLength)
            packedLength = 0;
    }
    aArchive.Reserve(8 + static_cast<size_t>(packedLength > 0 ? packedLength : aLength));
    aArchive.WriteU32(aLength);
    aArchive.WriteU32(static_cast<uint32_t>(packedLength));
    if (packedLength > 0)
        aArchive.Write(packed.get(), static_cast<size_t>(packedLength));
    else
        aArchive.Write(aBytes, aLength);
    return 1;
}

int DsReadPackedRecord(CDsMemArchive& aArchive, std::vector<uint8_t>& aOut, CPackLib& aPack)
{
    size_t start = aArchive.GetPosition();
    uint32_t raw = 0;
    uint32_t packed = 0;
    if (!aArchive.ReadU32(raw) || !aArchive.ReadU32(packed)) {
        aArchive.Seek(start);
        return 0;
    }
    uint64_t stored = packed != 0 ? packed : raw;
    bool fits = raw <= kDsMaxBlockData && stored <= aArchive.Remaining() &&
                (packed == 0 || uint64_t(raw) <= kDsMaxPackRatio * packed + 64);
    if (!fits) {
        KW_ERROR_TRACE("DsReadPackedRecord. lengths " << raw << "/" << packed << " beyond the data, remaining "
                                                      << static_cast<unsigned long>(aArchive.Remaining()));
        aArchive.Seek(start);
        return 0;
    }
    std::vector<uint8_t> out;
    try {
        out.assign(raw, 0);
    } catch (const std::bad_alloc&) {
        aArchive.Seek(start);
        return 0;
    }
    if (packed == 0) {
        aArchive.Read(out.data(), raw);
    } else {
        int length = static_cast<int>(raw);
        // Straight from the archive's buffer.
        if (!aPack.IsAvailable() ||
            aPack.Decompress(aArchive.Current(), static_cast<int>(packed), out.data(), &length) != 0 ||
            length != static_cast<int>(raw)) {
            KW_ERROR_TRACE("DsReadPackedRecord. the packed bytes do not give " << raw << " bytes");
            aArchive.Seek(start);
            return 0;
        }
        aArchive.Skip(packed);
    }
    aOut = std::move(out);
    return 1;
}
