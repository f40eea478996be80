#pragma once
// The H.264 encoder behind IVideoEncoder, over libx264: baseline CAVLC pictures, one picture in and its NAL units
// out (no B pictures, no look-ahead), each NAL unit with a four-byte start code so that the packetiser can size
// its FU-A cuts. The channel makes every call under its encoder lock.
#include <cstdint>
#include <vector>

#include "H264Syntax.h"
#include "IVideoEncoder.h"

struct x264_t;
struct SwsContext;

class CH264Encoder : public IVideoEncoder
{
public:
    CH264Encoder();
    ~CH264Encoder() override;

    // 0 success, 1 configuration refused or the encoder would not open, 4 no input picture, 5 size refused.
    int Init(const VideoEncoderInitParam* aParam, int aReserved) override;
    bool SetSize(int aWidth, int aHeight) override;
    int Reserved(int, int) override { return 0; }
    // 1 for an IDR picture, 3 for another, 0 when nothing was coded (refused, or left out by the frame period).
    int Encode(const uint8_t* aFrame, uint8_t** aPayloads, int32_t* aSizes, uint8_t* aKind) override;
    int EncodeToRtp(const uint8_t* aFrame, VideoEncoderPacket** aPackets, int* aCount) override;
    bool RequestKeyFrame() override;
    bool SetFrameRate(int aFramesPerSecond) override;
    int GetFrameRate() override { return m_nFrameRate; }
    bool SetQP(int aQp) override;
    int GetQP() override { return m_nQp; }
    bool AdjustBitRate(int aBitsPerSecond, int aVbr) override;
    int GetBitRate() override { return m_nBitRate; }
    bool SetInputFormat(int aFormat) override;
    bool AdjustFramePeriod(int aPeriod) override;
    bool IsFieldCoding() override { return m_bFieldCoding; }
    // aReport: bit 16 set, the frame number of the first picture the receiver lost in the low 16 bits (the bits
    // above name later ones, which go with it).
    bool MarkLostReference(uint32_t aReport) override;

    // The last coded picture was a key picture: what the channel hands its preprocessing as the discontinuity.
    int PictureFlag() const { return m_nPictureFlag; }

private:
    bool MapFormat(int aFormat, int& aCsp) const;
    void FillParameters();
    bool Reconfigure();
    bool OpenEncoder();
    void CloseEncoder();
    bool PrepareInput();

    x264_t* m_pEncoder = nullptr;
    SwsContext* m_pConverter = nullptr;
    std::vector<uint8_t> m_Output; // the NAL units of the last picture
    std::vector<uint8_t> m_Converted; // a packed RGB picture in 4:2:0
    std::vector<VideoEncoderPacket> m_Packets;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFormat = 24;
    int m_nCsp = 0; // x264's colour space of the caller's buffer; 0 for packed RGB, converted first
    int m_nFrameRate = 15;
    int m_nQp = 0;
    int m_nBitRate = 0;
    int m_nVbr = 0;
    int m_nKeyInterval = 300;
    int m_nReferences = 1;
    int m_nFramePeriod = 1;
    bool m_bFieldCoding = false;
    bool m_bCompatible = false;
    int m_nGop = 0;
    bool m_bKeyWanted = false;
    int64_t m_nPictures = 0; // handed to Encode, for the frame period
    int64_t m_nPts = 0;
    int m_nPictureFlag = 0;
    // The frame numbers of the last pictures with their time stamps: a lost-reference report names a frame number.
    struct CRecent
    {
        uint32_t nFrameNum;
        int64_t nPts;
    };
    static constexpr int kRecentPictures = 64;
    CRecent m_Recent[kRecentPictures] = {};
    int m_nRecent = 0;
    H264SequenceInfo m_Sequence;
    struct Parameters;
    Parameters* m_pParam;
};

// 1 with a new encoder in *aEncoder; 0 (and null) when none could be made or aEncoder is null.
int CreateH264Encoder(IVideoEncoder** aEncoder);
// Null accepted.
void DestroyH264Encoder(IVideoEncoder* aEncoder);
