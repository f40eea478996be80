// Arbitrary bytes as a received audio RTP packet: the header view never reaches past the packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwFuzzCheck.h"
#include "ZrSimpleRtpHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 65536)
        return 0;
    // An exact-size copy, so a read past the packet is caught.
    std::vector<uint8_t> bytes(aData, aData + aSize);
    ZrSimpleRtpHeader header;
    header.attach_packet(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(aSize));
    bool valid = header.validate();
    int length = header.get_header_len();
    KwFuzzCheck(header.get_payload_len() >= 0 && header.get_payload_len() <= static_cast<int>(aSize));
    if (valid) {
        KwFuzzCheck(length >= 12 && length <= static_cast<int>(aSize));
        KwFuzzCheck(header.get_payload() + header.get_payload_len() == bytes.data() + aSize);
    }
    (void)header.get_sequence();
    (void)header.get_timestamp();
    (void)header.get_ssrc();
    return 0;
}
