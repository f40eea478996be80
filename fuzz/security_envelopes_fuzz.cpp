// Fuzz target: the first byte picks a decoder, the rest is a received envelope. Whatever opens must hold no more
// bytes than came in, and must seal and open again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DataBlockEncryptor.h"
#include "KwCrypto.h"
#include "KwFuzzCheck.h"
#include "PasswdKeeper.h"

namespace {

// Both keys are constants, so a saved input takes the same path on each run.
const unsigned char kKey16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char kKey32[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6,
                                  7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};

// Opens the envelope, then seals the plain bytes and opens them again with the same encryptor and
// key.
void Envelope(std::vector<unsigned char>& aBytes)
{
    CDataBlockEncryptor encryptor;
    encryptor.SetKey(kKey16);
    const size_t size = aBytes.size();
    unsigned char* out = nullptr;
    uint32_t length = 0;
    if (encryptor.Decrypt(aBytes.data(), static_cast<uint32_t>(size), out, length) != 0)
        return;
    // An envelope carries at least six bytes beyond its content, so one of 10 bytes may open to 4
    // at most.
    KwFuzzCheck(length + 6 <= size);
    // The content is copied out because the buffer is freed next and both out and length are
    // overwritten by the second Decrypt.
    std::vector<unsigned char> data(out, out + length);
    CDataBlockEncryptor::Free(out);
    unsigned char* sealed = nullptr;
    uint32_t sealedLength = 0;
    KwFuzzCheck(encryptor.Encrypt(data.data(), length, sealed, sealedLength) == 0);
    KwFuzzCheck(encryptor.Decrypt(sealed, sealedLength, out, length) == 0);
    // An empty vector's data may be null, which memcmp may not be given even for no bytes.
    KwFuzzCheck(length == data.size() && (length == 0 || std::memcmp(out, data.data(), length) == 0));
    CDataBlockEncryptor::Free(out);
    CDataBlockEncryptor::Free(sealed);
}

// The fifth argument of KwCryptoEncrypt gives the direction: 0 opens and 1 seals. The last one is
// the capacity of the output buffer.
void Block(const std::vector<unsigned char>& aBytes)
{
    const int size = static_cast<int>(aBytes.size());
    // One byte more than the capacity passed below, so the output pointer is valid even for an
    // empty block.
    std::vector<unsigned char> out(aBytes.size() + 1);
    int length = 0;
    if (KwCryptoEncrypt(aBytes.data(), size, kKey32, 32, 0, out.data(), &length, 0, size) != 0)
        return;
    KwFuzzCheck(length >= 0 && length + 4 <= size);
    // Sealed data is longer than its content; twenty spare bytes leave room for what sealing adds.
    std::vector<unsigned char> sealed(static_cast<size_t>(length) + 20);
    int sealedLength = 0;
    KwFuzzCheck(KwCryptoEncrypt(out.data(), length, kKey32, 32, 1, sealed.data(), &sealedLength, 0,
                                static_cast<int>(sealed.size())) == 0);
    std::vector<unsigned char> back(sealed.size());
    int backLength = 0;
    KwFuzzCheck(KwCryptoEncrypt(sealed.data(), sealedLength, kKey32, 32, 0, back.data(), &backLength, 0,
                                static_cast<int>(back.size())) == 0);
    // The lengths are compared first, so memcmp runs only when both buffers hold that many bytes.
    KwFuzzCheck(backLength == length && std::memcmp(back.data(), out.data(), static_cast<size_t>(length)) == 0);
}

// Checks only the length bound, without sealing again. The length goes in as the buffer's capacity
// and comes back as the number of bytes produced.
void Password(std::vector<unsigned char>& aBytes)
{
    std::vector<char> out(aBytes.size());
    uint32_t length = static_cast<uint32_t>(out.size());
    if (CPasswdKeeper::DecryptPassword(aBytes.data(), static_cast<uint32_t>(aBytes.size()), out.data(), length) == 0)
        KwFuzzCheck(length <= out.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 65536)
        return 0;
    std::vector<unsigned char> bytes(aData + 1, aData + aSize);
    // The selector is reduced modulo 3, so each byte value reaches a decoder: 5 gives 2, the
    // password.
    switch (aData[0] % 3) {
    case 0:
        Envelope(bytes);
        break;
    case 1:
        Block(bytes);
        break;
    default:
        Password(bytes);
        break;
    }
    return 0;
}
