#include "MPPdu.h"

#include <cstring>

#include "KwByteStream.h"
#include "KwMessageBlock.h"

namespace {

// Writes into aOut, sized beforehand to exactly the unit's length: a write that would not fit fails the stream.
template <class F>
bool EncodeInto(std::string& aOut, size_t aLength, F&& aFields)
{
    if (aLength > 0xFFFFFFFFull)
        return false;
    aOut.assign(aLength, '\0');
    CKwMessageBlock block(static_cast<DWORD>(aLength), aOut.data(), CKwMessageBlock::DONT_DELETE, 0);
    CKwByteStream stream(block);
    aFields(stream);
    return stream.IsGood() && block.GetTopLevelLength() == aLength;
}

template <class F>
bool DecodeFrom(const char* aData, DWORD aLength, F&& aFields)
{
    if (aData == nullptr || aLength < 4)
        return false;
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CKwByteStream stream(block);
    DWORD type = 0;
    stream >> type;
    return aFields(stream, type) && stream.IsGood();
}

} // namespace

DWORD MPPduType(const char* aData, DWORD aLength)
{
    if (aData == nullptr || aLength < 4)
        return 0;
    DWORD type = 0;
    std::memcpy(&type, aData, sizeof(type));
    return type;
}

bool MPEncode(const CMPCtrlPdu& aPdu, std::string& aOut)
{
    return EncodeInto(aOut, 12, [&](CKwByteStream& s) { s << DWORD(kMPPduCtrl) << aPdu.m_command << aPdu.m_value; });
}

bool MPDecode(const char* aData, DWORD aLength, CMPCtrlPdu& aPdu)
{
    return DecodeFrom(aData, aLength, [&](CKwByteStream& s, DWORD aType) {
        s >> aPdu.m_command >> aPdu.m_value;
        return aType == kMPPduCtrl;
    });
}

bool MPEncode(const CMPVideoDataPdu& aPdu, std::string& aOut)
{
    if (aPdu.m_fragmentLength != 0 && aPdu.m_data == nullptr)
        return false;
    return EncodeInto(aOut, kMPVideoHeaderLength + size_t(aPdu.m_fragmentLength), [&](CKwByteStream& s) {
        s << DWORD(kMPPduVideoData) << aPdu.m_sequence << aPdu.m_position << static_cast<uint64_t>(aPdu.m_timestamp)
          << aPdu.m_fragmentIndex << aPdu.m_last << aPdu.m_key << aPdu.m_fragmentLength << aPdu.m_frameLength;
        if (aPdu.m_fragmentLength != 0)
            s.Write(aPdu.m_data, aPdu.m_fragmentLength);
    });
}

bool MPDecode(const char* aData, DWORD aLength, CMPVideoDataPdu& aPdu)
{
    if (aLength < kMPVideoHeaderLength)
        return false;
    return DecodeFrom(aData, aLength, [&](CKwByteStream& s, DWORD aType) {
        uint64_t timestamp = 0;
        s >> aPdu.m_sequence >> aPdu.m_position >> timestamp >> aPdu.m_fragmentIndex >> aPdu.m_last >> aPdu.m_key >>
            aPdu.m_fragmentLength >> aPdu.m_frameLength;
        aPdu.m_timestamp = static_cast<LONGLONG>(timestamp);
        aPdu.m_data = aData + kMPVideoHeaderLength;
        return aType == kMPPduVideoData && aPdu.m_fragmentLength <= aLength - kMPVideoHeaderLength;
    });
}

bool MPEncode(const CMPAudioDataPdu& aPdu, std::string& aOut)
{
    if (aPdu.m_length != 0 && aPdu.m_data == nullptr)
        return false;
    return EncodeInto(aOut, kMPAudioHeaderLength + size_t(aPdu.m_length), [&](CKwByteStream& s) {
        s << DWORD(kMPPduAudioData) << aPdu.m_sequence << static_cast<uint64_t>(aPdu.m_timestamp) << aPdu.m_position
          << aPdu.m_length;
        if (aPdu.m_length != 0)
            s.Write(aPdu.m_data, aPdu.m_length);
    });
}

bool MPDecode(const char* aData, DWORD aLength, CMPAudioDataPdu& aPdu)
{
    if (aLength < kMPAudioHeaderLength)
        return false;
    return DecodeFrom(aData, aLength, [&](CKwByteStream& s, DWORD aType) {
        uint64_t timestamp = 0;
        s >> aPdu.m_sequence >> timestamp >> aPdu.m_position >> aPdu.m_length;
        aPdu.m_timestamp = static_cast<LONGLONG>(timestamp);
        aPdu.m_data = aData + kMPAudioHeaderLength;
        return aType == kMPPduAudioData && aPdu.m_length <= aLength - kMPAudioHeaderLength;
    });
}

bool MPEncode(const CMPMediaInfoPdu& aPdu, std::string& aOut)
{
    const size_t length = 4 + 4 + 2 + aPdu.m_path.size() + 4 * 5 + 2 * 3 + 4 + 2 + 4 + 2 + aPdu.m_codecData.size() + 8;
    return EncodeInto(aOut, length, [&](CKwByteStream& s) {
        s << DWORD(kMPPduMediaInfo) << aPdu.m_duration;
        s.WriteString(aPdu.m_path);
        s << aPdu.m_hasVideo << aPdu.m_width << aPdu.m_height << aPdu.m_bitCount << aPdu.m_hasAudio << aPdu.m_formatTag
          << aPdu.m_channels << aPdu.m_bitsPerSample << aPdu.m_samplesPerSec << aPdu.m_blockAlign
          << aPdu.m_avgBytesPerSec;
        s.WriteString(aPdu.m_codecData);
        s << aPdu.m_userId << aPdu.m_createTime;
    });
}

bool MPDecode(const char* aData, DWORD aLength, CMPMediaInfoPdu& aPdu)
{
    return DecodeFrom(aData, aLength, [&](CKwByteStream& s, DWORD aType) {
        s >> aPdu.m_duration >> aPdu.m_path >> aPdu.m_hasVideo >> aPdu.m_width >> aPdu.m_height >> aPdu.m_bitCount >>
            aPdu.m_hasAudio >> aPdu.m_formatTag >> aPdu.m_channels >> aPdu.m_bitsPerSample >> aPdu.m_samplesPerSec >>
            aPdu.m_blockAlign >> aPdu.m_avgBytesPerSec >> aPdu.m_codecData >> aPdu.m_userId >> aPdu.m_createTime;
        return aType == kMPPduMediaInfo;
    });
}

bool MPEncode(const CMPShareFilePdu& aPdu, std::string& aOut)
{
    return EncodeInto(aOut, 4 * 3 + 2 + aPdu.m_path.size() + 4 * 3, [&](CKwByteStream& s) {
        s << DWORD(kMPPduShareFile) << aPdu.m_handle << aPdu.m_blockCount;
        s.WriteString(aPdu.m_path);
        s << aPdu.m_fileSize << aPdu.m_action << aPdu.m_ownerId;
    });
}

bool MPDecode(const char* aData, DWORD aLength, CMPShareFilePdu& aPdu)
{
    return DecodeFrom(aData, aLength, [&](CKwByteStream& s, DWORD aType) {
        s >> aPdu.m_handle >> aPdu.m_blockCount >> aPdu.m_path >> aPdu.m_fileSize >> aPdu.m_action >> aPdu.m_ownerId;
        return aType == kMPPduShareFile && aPdu.m_path.size() <= 2 * kMPMaxSharePath && aPdu.m_path.size() % 2 == 0;
    });
}

CKwString MPPathBytes(const std::u16string& aPath)
{
    CKwString out;
    out.reserve(aPath.size() * 2);
    for (char16_t c : aPath) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::u16string MPPathFromBytes(const CKwString& aBytes)
{
    std::u16string out;
    out.reserve(aBytes.size() / 2);
    for (size_t i = 0; i + 1 < aBytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(aBytes[i]) |
                                            (static_cast<unsigned char>(aBytes[i + 1]) << 8)));
    return out;
}
