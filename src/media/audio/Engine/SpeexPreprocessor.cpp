/*
 * Runs each captured frame through speexdsp's preprocessor and then, when gain control is on and
 * the frame is speech, through the volume rule. Control answers the two private requests itself
 * and forwards only known speexdsp requests. The object owns both the speexdsp state and the echo
 * canceller attached to it, so the canceller has to be detached or outlive the state.
 */
#include "SpeexPreprocessor.h"

#include <algorithm>

#include "SpeexEchoQueue.h"
#include "SpeexPreprocessorForTesting.h"
#include "ZrLog.h"
#include "ZrMempool.h"

extern "C" {
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
}

namespace {

constexpr int kFrameWrap = 20000;
constexpr int kFrameWrapStep = 40;

SpeexPreprocessCtlFunc g_ctl = nullptr;

int Ctl(SpeexPreprocessState* aState, int aRequest, void* aValue)
{
    return g_ctl ? g_ctl(aState, aRequest, aValue) : speex_preprocess_ctl(aState, aRequest, aValue);
}

// speexdsp's own request numbers (its ctl prints to the console for any other).
bool IsStandardRequest(int aRequest)
{
    // The range ends below the private numbers 32 and 33, which Control handles before it asks
    // here.
    if (aRequest >= SPEEX_PREPROCESS_SET_DENOISE && aRequest <= SPEEX_PREPROCESS_GET_AGC_MAX_GAIN)
        return true;
    switch (aRequest) {
    case SPEEX_PREPROCESS_GET_AGC_GAIN:
    case SPEEX_PREPROCESS_GET_PSD_SIZE:
    case SPEEX_PREPROCESS_GET_PSD:
    case SPEEX_PREPROCESS_GET_NOISE_PSD_SIZE:
    case SPEEX_PREPROCESS_GET_NOISE_PSD:
    case SPEEX_PREPROCESS_GET_PROB:
    case SPEEX_PREPROCESS_SET_AGC_TARGET:
    case SPEEX_PREPROCESS_GET_AGC_TARGET:
        return true;
    default:
        return false;
    }
}

} // namespace

void SpeexPreprocessor_SetCtlForTesting(SpeexPreprocessCtlFunc aCtl)
{
    g_ctl = aCtl;
}

void* SpeexPreprocessor::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void SpeexPreprocessor::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

SpeexPreprocessor* SpeexPreprocessor::Create(int aFrameSize, int aRate)
{
    if (aFrameSize <= 0 || aRate <= 0)
        return nullptr;
    SpeexPreprocessor* preprocessor = new SpeexPreprocessor();
    if (!preprocessor)
        return nullptr;
    preprocessor->m_frameSize = aFrameSize;
    preprocessor->m_rate = aRate;
    preprocessor->m_state = speex_preprocess_state_init(aFrameSize, aRate);
    if (!preprocessor->m_state) {
        delete preprocessor;
        return nullptr;
    }
    return preprocessor;
}

SpeexPreprocessor::~SpeexPreprocessor()
{
    // The state goes first because it still refers to the canceller.
    if (m_state)
        speex_preprocess_state_destroy(m_state);
    delete m_echo;
}

bool SpeexPreprocessor::IsSpeech()
{
    int probability = 0;
    int start = 0;
    int keep = 0;
    Ctl(m_state, SPEEX_PREPROCESS_GET_PROB, &probability);
    Ctl(m_state, SPEEX_PREPROCESS_GET_PROB_START, &start);
    Ctl(m_state, SPEEX_PREPROCESS_GET_PROB_CONTINUE, &keep);
    // Two thresholds keep speech from flickering: with start 80 and keep 65, a probability of 70
    // counts as speech only if the previous frame did.
    bool speech = probability > start || (m_previousSpeech && probability > keep);
    m_previousSpeech = speech;
    return speech;
}

int SpeexPreprocessor::Run(int16_t* aFrame, int* aVolume)
{
    // Measured before the run, which rewrites the frame in place.
    int inputPeak = PreprocessPeak(aFrame, m_frameSize);
    int result = speex_preprocess_run(m_state, aFrame);
    // Keeps the counter bounded: 20001 falls back to 19961, and the volume rule is lowered by the
    // same 40 to stay in step.
    if (++m_frames > kFrameWrap) {
        m_frames -= kFrameWrapStep;
        m_volume.Lower(kFrameWrapStep);
    }
    int agc = 0;
    Ctl(m_state, SPEEX_PREPROCESS_GET_AGC, &agc);
    // Asked even with gain control off, so that m_previousSpeech follows every frame.
    bool speech = IsSpeech();
    if (agc && speech)
        m_volume.Apply(aFrame, m_frameSize, inputPeak, m_frames, aVolume);
    return result;
}

int SpeexPreprocessor::Control(int aRequest, void* aValue)
{
    if (aRequest == SE_PREPROCESS_CREATE_ECHO) {
        // A repeated request returns the same canceller and does not attach it again.
        if (!m_echo) {
            m_echo = SpeexEchoQueue::Create(m_frameSize, m_rate);
            if (!m_echo)
                return -1;
            // A fresh attachment also clears what the suppressor remembered of the earlier echo.
            Ctl(m_state, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo->State());
        }
        if (aValue)
            *static_cast<SpeexEchoQueue**>(aValue) = m_echo;
        return 0;
    }
    if (aRequest == SE_PREPROCESS_RESET) {
        // The new state is made before the old one is destroyed, so a failure leaves the
        // preprocessor as it was. Settings made by earlier requests are not carried over and have
        // to be sent again.
        SpeexPreprocessState* fresh = speex_preprocess_state_init(m_frameSize, m_rate);
        if (!fresh)
            return -1;
        speex_preprocess_state_destroy(m_state);
        m_state = fresh;
        if (m_echo)
            Ctl(m_state, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo->State());
        m_frames = 0;
        m_previousSpeech = false;
        m_volume.Reset();
        return 0;
    }
    if (!IsStandardRequest(aRequest)) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "Unknown preprocess_ctl request: %d\n", aRequest);
        return -1;
    }
    return Ctl(m_state, aRequest, aValue);
}

void SpeexPreprocessor::DestroyEcho()
{
    if (!m_echo)
        return;
    // Detach before deleting, or the next run would use a freed canceller.
    Ctl(m_state, SPEEX_PREPROCESS_SET_ECHO_STATE, nullptr);
    delete m_echo;
    m_echo = nullptr;
}
