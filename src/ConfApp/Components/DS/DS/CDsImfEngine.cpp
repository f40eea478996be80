/*
 * Rewrites a stream of metafile records as a plain EMF by putting picture data in place of two
 * kinds of reference record. ConvertToEmf reads one record at a time and gives it to WriteRecord,
 * which copies, expands or drops it; DecodeJpeg serves the JPEG references. The page supplies the
 * pictures and is forgotten at the end, so it has to be set again before each conversion.
 */
#include "CDsImfEngine.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CDsBlock.h"
#include "CDsDocument.h"
#include "CDsPage.h"
#include "CJpegLib.h"
#include "KwLog.h"

namespace {

constexpr uint32_t kHeader = 1;
constexpr uint32_t kEndOfFile = 14;
constexpr uint32_t kStretchDib = 81;
constexpr uint32_t kJpegReference = 0x80000051u;
constexpr uint32_t kSharedReference = 0x80000052u;
constexpr size_t kReferenceHead = 20;
constexpr size_t kStretchFixed = 80;
// The total size in the header record.
constexpr size_t kHeaderSizeAt = 48;
// A record larger than any block may be is not one of ours.
constexpr uint32_t kMostRecord = kDsMaxBlockData;

// Copied with memcpy because a field inside a byte buffer need not be aligned for a direct 32-bit
// read.
uint32_t U32(const uint8_t* aAt)
{
    uint32_t v = 0;
    std::memcpy(&v, aAt, 4);
    return v;
}

void PutU32(uint8_t* aAt, uint32_t aValue)
{
    std::memcpy(aAt, &aValue, 4);
}

} // namespace

int CDsImfEngine::ConvertToEmf(CDsMemArchive& aIn, CDsMemArchive& aOut)
{
    KW_INFO_TRACE("CDsImfEngine::ConvertToEmf. Enter ");
    if (m_pPage == nullptr) {
        KW_ERROR_TRACE("CDsImfEngine::ConvertToEmf. ResetEngine must call first");
        return -1;
    }
    // The output may already hold data, so the size of the metafile is counted from here and not
    // from 0.
    const size_t start = aOut.GetPosition();
    bool haveHeader = false;
    size_t headerAt = 0;
    // Starts at 1 so that the first record is taken before any count is known. If that record is
    // not a header, it brings the count to 0 and the loop ends after it.
    int64_t toRead = 1;
    uint8_t head[8];
    bool more = aIn.Read(head, 8);
    while (more) {
        const uint32_t type = U32(head);
        const uint32_t size = U32(head + 4);
        // A size that cannot hold its head, or more than the input still has, ends the stream.
        if (size < 8 || size > kMostRecord || size - 8 > aIn.Remaining()) {
            KW_ERROR_TRACE("CDsImfEngine::ConvertToEmf. bad record, type = " << type << ", size = " << size);
            break;
        }
        uint8_t* record = m_Buffer;
        std::unique_ptr<uint8_t[]> large;
        if (size > sizeof(m_Buffer)) {
            // A failed allocation ends the loop like a bad record does: what has been written
            // stays, the header is still fixed and the result is 0.
            large.reset(new (std::nothrow) uint8_t[size]);
            if (!large)
                break;
            record = large.get();
        }
        std::memcpy(record, head, 8);
        aIn.Read(record + 8, size - 8);
        if (type == kHeader) {
            // The count at offset 52 includes the header itself, so a count of 10 leaves nine
            // records to read.
            toRead = static_cast<int64_t>(size >= 56 ? U32(record + 52) : 1) - 1;
            // Only a header that reaches its size field gets it fixed.
            if (size >= kHeaderSizeAt + 4) {
                haveHeader = true;
                headerAt = aOut.GetPosition() + kHeaderSizeAt;
            }
        } else if (type == kEndOfFile) {
            // The end record stops the loop even when the header promised more.
            toRead = 0;
        } else {
            --toRead;
        }
        WriteRecord(record, size, aOut);
        // The count is tested first, so no bytes behind the last record are consumed.
        more = toRead > 0 && aIn.Read(head, 8);
    }
    if (haveHeader) {
        const size_t end = aOut.GetPosition();
        // Expanded references change the length, so the size is known only now. The second Seek
        // returns to the end, or later writes would overwrite the records.
        aOut.Seek(headerAt);
        aOut.WriteU32(static_cast<uint32_t>(end - start));
        aOut.Seek(end);
    }
    m_pPage = nullptr;
    return 0;
}

void CDsImfEngine::WriteRecord(const uint8_t* aRecord, uint32_t aSize, CDsMemArchive& aOut)
{
    const uint32_t type = U32(aRecord);
    if (type != kJpegReference && type != kSharedReference) {
        aOut.Write(aRecord, aSize);
        return;
    }
    // Both references have their head and the 80 bytes behind it; a shorter one is dropped.
    if (aSize < kReferenceHead + kStretchFixed)
        return;
    // A reference holds its type and size, the block key at 8, the item key at 12 and, from 20 on,
    // the 80 fixed bytes of a bitmap record.
    const uint32_t blockKey = U32(aRecord + 8);
    const uint32_t itemKey = U32(aRecord + 12);
    const uint8_t* fixed = aRecord + kReferenceHead;
    if (type == kSharedReference) {
        CDsDocument* doc = m_pPage->GetDocument();
        CDsBlock* block = doc != nullptr ? doc->FindBlock(blockKey) : nullptr;
        const CDsBlockItem* item = block != nullptr && block->HasData() ? block->FindItem(itemKey) : nullptr;
        // Added in 64 bits, because a 32-bit sum could wrap: 0xFFFFFFF0 plus 0x20 would give 0x10
        // and pass the check.
        if (item == nullptr || uint64_t(item->m_nOffset) + item->m_nLength > block->GetLength())
            return;
        // The fixed bytes go out unchanged, so they must already carry the type, size and offsets
        // that fit the item's data.
        aOut.Write(fixed, kStretchFixed);
        aOut.Write(block->GetData() + item->m_nOffset, item->m_nLength);
        return;
    }
    if (blockKey == 0 && aSize > kReferenceHead + kStretchFixed)
        return;
    std::vector<uint8_t> jpeg;
    if (m_pPage->GetBlockItemData(blockKey, itemKey, jpeg) == 0 || jpeg.empty())
        return;
    std::vector<uint8_t> dib;
    if (!DecodeJpeg(jpeg, dib))
        return;
    // The bitmap's header, colours and bits, each checked against what the codec gave.
    if (dib.size() < 40)
        return;
    const uint32_t headerSize = U32(dib.data());
    const int32_t width = static_cast<int32_t>(U32(dib.data() + 4));
    const int32_t height = static_cast<int32_t>(U32(dib.data() + 8));
    const uint16_t bits = static_cast<uint16_t>(dib[14] | (dib[15] << 8));
    uint32_t colours = U32(dib.data() + 32);
    // A colour count of 0 means the full table for the depth, for example 256 entries at 8 bits.
    if (colours == 0 && bits <= 8)
        colours = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    if (bits > 8)
        colours = 0;
    const uint64_t infoSize = 40 + 4ull * colours;
    uint64_t imageSize = U32(dib.data() + 20);
    // Uncompressed bitmaps may leave their image size at 0, so it is worked out from rows padded
    // to 4 bytes: 10 pixels of 24 bits are 240 bits and take 32 bytes. A negative height marks a
    // top-down bitmap, and widening before the sign change keeps the smallest value from
    // overflowing.
    if (imageSize == 0)
        imageSize = ((uint64_t(width < 0 ? -int64_t(width) : width) * bits + 31) / 32) * 4 *
                    uint64_t(height < 0 ? -int64_t(height) : height);
    if (headerSize < 40 || infoSize + imageSize > dib.size())
        return;
    const uint64_t total = kStretchFixed + dib.size();
    if (total > kMostRecord)
        return;
    std::vector<uint8_t> out(static_cast<size_t>(total));
    std::memcpy(out.data(), fixed, kStretchFixed);
    // The reference's fixed bytes keep position and raster operation; type, size and the offsets
    // and lengths of header and bits are set anew. With 256 colours the header part takes 1064
    // bytes and the bits start at 80 + 1064 = 1144.
    PutU32(out.data(), kStretchDib);
    PutU32(out.data() + 4, static_cast<uint32_t>(total));
    PutU32(out.data() + 48, static_cast<uint32_t>(kStretchFixed));
    PutU32(out.data() + 52, static_cast<uint32_t>(infoSize));
    PutU32(out.data() + 56, static_cast<uint32_t>(kStretchFixed + infoSize));
    PutU32(out.data() + 60, static_cast<uint32_t>(imageSize));
    std::memcpy(out.data() + kStretchFixed, dib.data(), dib.size());
    aOut.Write(out.data(), out.size());
}

bool CDsImfEngine::DecodeJpeg(const std::vector<uint8_t>& aJpeg, std::vector<uint8_t>& aDib)
{
    CJpegLib& codec = DsPageJpegLib();
    uint8_t* decoded = nullptr;
    int length = 0;
    codec.JPEGtoBMP(aJpeg.data(), static_cast<int>(aJpeg.size()), &decoded, &length);
    if (decoded == nullptr || length <= 0) {
        // The codec allocates the buffer, so it goes back through FreeMemory on this path too,
        // when a pointer came with no usable length.
        if (decoded != nullptr)
            codec.FreeMemory(decoded);
        return false;
    }
    // The file header goes when the codec gives a whole file.
    const size_t skip = length >= 14 && decoded[0] == 'B' && decoded[1] == 'M' ? 14 : 0;
    aDib.assign(decoded + skip, decoded + length);
    codec.FreeMemory(decoded);
    return true;
}
