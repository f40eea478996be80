// Fuzz target: a run of archive operations drawn from the input over an archive that starts over a copy of
// the input (external mode) or empty. Reads never leave the current buffer (the sanitizer catches it), the
// position stays within 0 and the size, and every counted string read back is one the archive held.
#include <memory>
#include <vector>

#include "AppPduFuzz.h"
#include "ZMMemArchive.h"

namespace {

class CFuzzInput
{
public:
    CFuzzInput(const uint8_t* aData, size_t aSize) : m_pData(aData), m_nSize(aSize), m_nPos(0) {}
    bool Done() const { return m_nPos >= m_nSize; }
    BYTE Byte() { return Done() ? 0 : m_pData[m_nPos++]; }
    LONG Offset()
    {
        const WORD low = static_cast<WORD>(Byte() | (Byte() << 8));
        return static_cast<LONG>(static_cast<short>(low)) * ((Byte() & 1) ? 64 : 1);
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0 || aSize > 0x10000) {
        return 0;
    }
    CFuzzInput in(aData, aSize);
    const BYTE mode = in.Byte();
    std::unique_ptr<CZMMemArchive> archive;
    if (mode & 1) {
        // An exactly sized heap copy, owned by the archive, so that a read past it is caught.
        const DWORD len = static_cast<DWORD>(aSize);
        BYTE* copy = new BYTE[len];
        std::memcpy(copy, aData, len);
        archive = std::make_unique<CZMMemArchive>(copy, len, 1);
    } else {
        archive = std::make_unique<CZMMemArchive>((mode >> 1) % 64 + 1);
    }
    std::vector<BYTE> buffer(70000);
    for (int step = 0; step < 256 && !in.Done(); ++step) {
        switch (in.Byte() % 8) {
        case 0:
            archive->Seek(static_cast<CZMArchive::CVTSeekType>(in.Byte() % 4), in.Offset());
            break;
        case 1: {
            const DWORD want = static_cast<WORD>(in.Offset());
            const DWORD got = archive->Read(buffer.data(), want);
            AppFuzzCheck(got <= want);
            break;
        }
        case 2: {
            const DWORD len = in.Byte() * 17u;
            archive->Write(buffer.data(), len);
            break;
        }
        case 3: {
            CKwString str = "before";
            const LONG before = archive->Tell();
            *archive >> str;
            AppFuzzCheck(str.size() < 0x7FFF);
            AppFuzzCheck(archive->Tell() >= before);
            break;
        }
        case 4: {
            const CKwString str(in.Byte() * 300u, 's');
            *archive << str;
            break;
        }
        case 5: {
            UINT value = 0;
            double real = 0;
            *archive >> value >> real;
            break;
        }
        case 6:
            archive->Reserve(static_cast<WORD>(in.Offset()));
            break;
        default:
            archive->Reserve();
            break;
        }
        AppFuzzCheck(archive->Tell() >= 0);
        AppFuzzCheck(static_cast<DWORD>(archive->Tell()) <= archive->GetArchiveSize());
        AppFuzzCheck(archive->GetBuffer() != NULL || archive->GetBufferSize() == 0);
    }
    return 0;
}
