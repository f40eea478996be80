/*
 * Runs a recording from a small button window. OnClickedRecord takes the mutex, makes the screen
 * source and the ASF recorder, asks for a file and starts the source; the recorder is set up only
 * when the first screen format arrives as a posted message. Timers then count seconds, ask for
 * frames and watch the recorder's buffers. Stop waits for the buffers before Finish releases
 * everything, while failures and the window's end go to Finish directly. The recorder pointer,
 * m_bInitialized and the gathered sound are shared with the sound's thread under m_RecorderLock.
 */
#include "CRecorderMainDlg.h"

#include <cstring>

#include "CRecorderFileName.h"
#include "CRecorderOptionsDlg.h"
#include "CRecorderUi.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformThreads.h"
#include "KwTrace.h"
#include "KwUserDialogs.h"
#include "KwUserImages.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"
#include "KwUserResources.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

using namespace KwRecorderRes;

namespace {

constexpr const char kModuleMutex[] = "Asf_Record_Module_InUse";
// In pixels, 786432: a 1024 x 768 screen starts without the question, a 1280 x 720 one (921600)
// asks first.
constexpr DWORD kLargestQuietScreen = 1024 * 768;

std::u16string TwoDigits(unsigned aValue)
{
    char buf[16];
    snprintf(buf, sizeof(buf), "%02u", aValue);
    return CRecorderFileName::Ascii(buf);
}

// The large-screen question: OK or not.
INT_PTR CALLBACK LargeScreenProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM)
{
    if (aMessage == WM_INITDIALOG)
        return TRUE;
    if (aMessage == WM_COMMAND) {
        const int id = LOWORD(aWParam);
        // IDOK and IDCANCEL are what the Enter and Esc keys send, so the keyboard answers as the
        // two buttons do.
        if (id == kLargeScreenOk || id == IDOK) {
            EndDialog(aDialog, IDOK);
            return TRUE;
        }
        if (id == kLargeScreenCancel || id == IDCANCEL) {
            EndDialog(aDialog, IDCANCEL);
            return TRUE;
        }
    }
    return FALSE;
}

} // namespace

CRecorderMainDlg::CRecorderMainDlg() : CRecorderSourceSink(kMsgScreenInfo, kMsgSourceFailed)
{
    // The old client renamed a system codec file to take it out of use; nothing of ours touches system files.
    KW_INFO_TRACE("CRecorderMainDlg::CRecorderMainDlg codec file vct3216.acm left as it is.");
    // Without the screen codec the video codec is the one that works.
    if (!IsCodecAvailable(CODEC_MSS2))
        m_Codec = CODEC_WMV2;
}

CRecorderMainDlg::~CRecorderMainDlg()
{
    // The brush is made in OnInitDialog, so it is null for an object whose window was never
    // created.
    if (m_hBack != nullptr)
        DeleteObject(m_hBack);
}

std::u16string CRecorderMainDlg::Text(UINT aId) const
{
    return CRecorderUi::Text(aId);
}

void CRecorderMainDlg::ShowText(UINT aText)
{
    CRecorderUi::ShowText(m_hWnd, aText);
}

void CRecorderMainDlg::SetTitle(UINT aPrefix, bool aWithTime)
{
    std::u16string title = Text(aPrefix);
    if (aWithTime) {
        const unsigned s = static_cast<unsigned>(m_nSeconds);
        // Hours are not wrapped, minutes and seconds are: 3725 seconds show as 01:02:05.
        title += u" " + TwoDigits(s / 3600) + u":" + TwoDigits(s / 60 % 60) + u":" + TwoDigits(s % 60);
    }
    SetWindowTextW(m_hWnd, reinterpret_cast<LPCWSTR>(title.c_str()));
}

void CRecorderMainDlg::SetButton(CUPellamBmpButton& aButton, int aId, int aX, int aY, int aSize,
                                 const UINT (&aBitmaps)[4], UINT aTip)
{
    CRecorderUi::SetButton(m_hWnd, aButton, aId, aBitmaps, aTip, aX, aY, aSize);
}

void CRecorderMainDlg::SetPauseBitmaps()
{
    HINSTANCE res = KwAtl::ResourceInstance();
    // While paused, one bitmap serves all the states, so moving the mouse over the button does not
    // change its look.
    const UINT normal = m_bPaused ? kPausedBitmap : kPauseBitmaps[0];
    const UINT over = m_bPaused ? kPausedBitmap : kPauseBitmaps[1];
    m_Pause.SetBmpNormal(LoadBitmapW(res, MAKEINTRESOURCEW(normal)));
    m_Pause.SetBmpFocus(LoadBitmapW(res, MAKEINTRESOURCEW(normal)));
    m_Pause.SetBmpOver(LoadBitmapW(res, MAKEINTRESOURCEW(over)));
    m_Pause.Invalidate();
}

LRESULT CRecorderMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hBack = CreateSolidBrush(kBack);
    SetButton(m_Record, kRecordButton, 6, 6, 20, kRecordBitmaps, kRecordText);
    SetButton(m_Pause, kPauseButton, 30, 6, 20, kPauseBitmaps, kPauseText);
    SetButton(m_Stop, kStopButton, 54, 6, 20, kStopBitmaps, kStopText);
    SetButton(m_Options, kOptionsButton, 100, 5, 24, kOptionsBitmaps, kOptionsText);
    SetTitle(kRecordText, false);
    ::EnableWindow(::GetDlgItem(m_hWnd, kStopButton), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPauseButton), FALSE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

LRESULT CRecorderMainDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    FillRect(reinterpret_cast<HDC>(aWParam), &r, m_hBack);
    // Nonzero tells Windows that the background is done.
    return 1;
}

LRESULT CRecorderMainDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // Closing only hides the window: it is not destroyed, and a running recording goes on.
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CRecorderMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KW_INFO_TRACE("CRecorderMainDlg::Enter OnDestroy");
    // WM_DESTROY reaches the dialog before its children are destroyed, so Finish can still set the
    // buttons. They are unsubclassed only after that.
    Finish();
    KW_INFO_TRACE("CRecorderMainDlg::Leace OnDestroy");
    for (CUPellamBmpButton* button : {&m_Record, &m_Pause, &m_Stop, &m_Options})
        if (button->m_hWnd != nullptr)
            button->UnsubclassWindow();
    aHandled = FALSE;
    return 0;
}

LRESULT CRecorderMainDlg::OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // The buttons hear their click first (they hide their tool tips).
    BOOL reflected = TRUE;
    KwAtl::ReflectNotifications(m_hWnd, aMessage, aWParam, aLParam, reflected);
    if (HIWORD(aWParam) != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    switch (LOWORD(aWParam)) {
    case kRecordButton:
        OnClickedRecord();
        break;
    case kPauseButton:
        OnClickedPause();
        break;
    case kStopButton:
        OnClickedStop();
        break;
    case kOptionsButton:
        OnClickedOptions();
        break;
    case IDCANCEL:
        ShowWindow(SW_HIDE);
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

void CRecorderMainDlg::PutConfInfo(const CRecorderConfInfo* aInfo)
{
    // A null info clears the name, so the save dialog then proposes just ".asf".
    m_ProposedName = aInfo != nullptr ? CRecorderUi::Widen(aInfo->confName) : std::u16string();
}

std::u16string CRecorderMainDlg::BuildFileName(const std::u16string& aFolder, const std::u16string& aName)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return CRecorderFileName::ForMeeting(aFolder, aName, t);
}

void CRecorderMainDlg::CloseMutex()
{
    // Only the thread that owns a mutex can release it, so this must run on the thread that ran
    // OnClickedRecord. With the handle set to null, a second call does nothing.
    if (m_hMutex != nullptr) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
}

void CRecorderMainDlg::AbortStart(bool aSource, bool aRecorder)
{
    // The flags say which objects to release; the mutex is given up in each case. Used for starts
    // that fail before the timers run, so there are none to cancel here.
    if (aSource && m_pIVideoSource != nullptr) {
        IRecorderVideoSource::Destroy(1);
        m_pIVideoSource = nullptr;
    }
    if (aRecorder && m_pIAsfRecorder != nullptr) {
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        DeleteRecorder(m_pIAsfRecorder);
        m_pIAsfRecorder = nullptr;
    }
    CloseMutex();
}

void CRecorderMainDlg::OnClickedRecord()
{
    KW_INFO_TRACE("CRecorderMainDlg::Enter OnClickedRecord");
    // The question comes before anything is taken, so a refusal can simply return.
    const DWORD pixels =
        static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN)) * static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
    if (pixels > kLargestQuietScreen) {
        const INT_PTR answer = DialogBoxParamW(KwAtl::ResourceInstance(), MAKEINTRESOURCEW(kLargeScreenDialog), m_hWnd,
                                               &LargeScreenProc, 0);
        if (answer != IDOK) {
            KW_INFO_TRACE("CRecorderMainDlg::OnClickedRecord() User Abort.");
            return;
        }
    }
    // Cleared so that an older ERROR_ALREADY_EXISTS can't be mistaken for the answer of
    // CreateMutexA.
    SetLastError(0);
    m_hMutex = CreateMutexA(nullptr, TRUE, kModuleMutex);
    if (m_hMutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        // For an existing mutex the call still returns a handle, but not the ownership. It is
        // therefore closed here without the ReleaseMutex that CloseMutex would do.
        if (m_hMutex != nullptr) {
            CloseHandle(m_hMutex);
            m_hMutex = nullptr;
        }
        ShowText(kModuleInUseText);
        KW_INFO_TRACE("Conference Record Exit Because SelfRecord Use the Module");
        return;
    }
    m_pIVideoSource = IRecorderVideoSource::Create(0, 1);
    KW_INFO_TRACE("CRecorderMainDlg::OnClickedRecord()"
                  << ", m_pIVideoSource : " << (void*)m_pIVideoSource);
    if (m_pIVideoSource == nullptr) {
        CloseMutex();
        return;
    }
    IAsfRecorder* recorder = CreateRecorder();
    KW_INFO_TRACE("CRecorderMainDlg::OnClickedRecord()"
                  << ", m_pIAsfRecorder : " << (void*)recorder);
    if (recorder == nullptr) {
        AbortStart(true, false);
        return;
    }
    {
        // PutAudioData may look at the pointer from the sound's thread at this moment, hence the
        // lock.
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        m_pIAsfRecorder = recorder;
    }

    // The proposed name without the characters no file name may hold.
    std::u16string proposed = CRecorderFileName::WithoutForbidden(m_ProposedName) + u".asf";
    WCHAR path[MAX_PATH] = {};
    // At most 259 characters are copied, so the last element keeps its zero and ends the text.
    std::memcpy(path, proposed.c_str(), std::min<size_t>(proposed.size(), MAX_PATH - 1) * sizeof(WCHAR));
    WCHAR title[MAX_PATH] = {};
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd;
    // The filter is a list of zero-ended strings closed by an empty one; the literal's own final
    // zero closes it.
    dialog.lpstrFilter = reinterpret_cast<LPCWSTR>(u"Asf File (*.asf)\0*.asf\0");
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = MAX_PATH;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    // Zero stands for a cancelled dialog as well as for an error, and both undo the start without
    // a message.
    if (!GetSaveFileNameW(&dialog)) {
        AbortStart(true, true);
        return;
    }
    const std::u16string chosen(reinterpret_cast<const char16_t*>(path));
    // nFileOffset is where the file name begins: for "C:\Rec\Talk.asf" it is 7, giving the folder
    // "C:\Rec\" and the name "Talk.asf". The bound keeps substr from throwing. Both parts are kept
    // because a change of screen size builds a further name from them.
    const size_t offset = std::min<size_t>(dialog.nFileOffset, chosen.size());
    m_Folder = chosen.substr(0, offset);
    m_Name = chosen.substr(offset);
    m_FileName = BuildFileName(m_Folder, m_Name);
    KW_INFO_TRACE("CRecorderMainDlg::Asf Record File Name = " << CRecorderUi::Narrow(m_FileName).c_str()
                                                              << " PathLength = " << m_FileName.size());
    m_bPaused = FALSE;
    m_nSeconds = 0;
    {
        // Reset before the source starts, since the first screen report sets the recorder up only
        // while m_bInitialized is FALSE. Otherwise it would be handled as a change of size.
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        m_bInitialized = FALSE;
        m_AudioFill = 0;
    }

    // The two calls report failure in opposite ways: Start with nonzero, BeginRecord below with 0.
    if (m_pIVideoSource->Start(this, 32) != 0) {
        KW_INFO_TRACE("CRecorderMainDlg::Video Source Initialize() Error!...");
        ShowText(kSourceFailedText);
        AbortStart(true, true);
        return;
    }
    m_pIVideoSource->AddRecordProgID(GetCurrentProcessId());
    if (m_pIVideoSource->BeginRecord() == 0) {
        KW_INFO_TRACE("CRecorderMainDlg::Video Source BeginRecord() Error!...");
        ShowText(kSourceFailedText);
        AbortStart(true, true);
        return;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, kRecordButton), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kOptionsButton), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kStopButton), TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPauseButton), TRUE);
    SetPauseBitmaps();
    const std::u16string tip = Text(kPauseText);
    m_Pause.SetToolTip(reinterpret_cast<LPCWSTR>(tip.c_str()));
    SetTitle(kRecordText, false);
    m_nSeconds = 0;
    // Scheduled last, when every step that can fail has succeeded. Finish cancels them all.
    m_ClockTimer.Schedule(this, CKwTimeValue(1));
    m_FrameTimer.Schedule(this, CKwTimeValue(0L, 200000L));
    m_CheckTimer.Schedule(this, CKwTimeValue(2));
}

void CRecorderMainDlg::FillParam(AsfRecordParam& aParam) const
{
    aParam = AsfRecordParam();
    // Source and output get the same size, that of the last screen format kept.
    aParam.dwSourceWidth = aParam.dwWidth = m_Format.wWidth;
    aParam.dwSourceHeight = aParam.dwHeight = m_Format.wHeight;
    aParam.dwFrameRate = static_cast<DWORD>(m_FrameRate);
    aParam.dwCodecType = m_Codec;
    aParam.dwChannels = 1;
    aParam.dwSampleRate = 16000;
    aParam.dwBitsPerSample = 16;
    // Ten blocks a second of 16000 two-byte samples make 3200 bytes each, which is kAudioBlock.
    // Change these values and that constant together.
    aParam.dwBlocksPerSecond = 10;
    aParam.dwCaptureSound = 0;
    // A name over 259 characters is cut, which leaves room for the closing zero.
    const size_t n = std::min<size_t>(m_FileName.size(), 259);
    std::memcpy(aParam.szFileName, m_FileName.c_str(), n * sizeof(WCHAR));
    aParam.szFileName[n] = 0;
}

bool CRecorderMainDlg::InitRecorder()
{
    // The mutex is not recursive, so a caller must not hold it already.
    std::lock_guard<std::mutex> lock(m_RecorderLock);
    if (m_pIAsfRecorder == nullptr)
        return false;
    AsfRecordParam param;
    FillParam(param);
    if (FAILED(m_pIAsfRecorder->Init(&param, nullptr)))
        return false;
    // m_bInitialized is set only after Start, still under the lock, so PutAudioData hands over no
    // sound to a recorder that is not running.
    m_pIAsfRecorder->Start();
    m_bInitialized = TRUE;
    return true;
}

LRESULT CRecorderMainDlg::OnScreenInfoPosted(UINT, WPARAM, LPARAM, BOOL&)
{
    VideoSourceFormat format;
    unsigned size;
    TakeScreenInfo(format, size);
    KW_INFO_TRACE("CRecorderMainDlg::OnScreenInfo" << format.wWidth << ":" << format.wHeight
                                                   << " Bit: " << format.wBitsPerPixel << " BufferLen = " << size);
    // A report posted before Finish can be handled after it, when the recorder is gone.
    if (m_pIAsfRecorder == nullptr)
        return 0;
    // The first report of a recording: its format decides the size, and the recorder starts here.
    if (!m_bInitialized) {
        m_Format = format;
        m_FrameSize = size;
        if (!InitRecorder())
            ::PostMessageW(m_hWnd, kMsgRecordFailed, 0, 0);
        return 0;
    }
    // Only width and height count as a change; a report with the same size leaves the recording
    // alone.
    if (format.wWidth == m_Format.wWidth && format.wHeight == m_Format.wHeight)
        return 0;
    KW_INFO_TRACE("CRecorderMainDlg::Screen Info Changed " << m_Format.wWidth << ":" << m_Format.wHeight << " ---> "
                                                           << format.wWidth << ":" << format.wHeight);
    {
        // Clearing m_bInitialized makes PutAudioData drop sound until the recorder runs again. The
        // block ends before InitRecorder, which takes the same lock.
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        m_bInitialized = FALSE;
        m_AudioFill = 0;
        m_FrameTimer.Cancel();
        m_pIAsfRecorder->UnInit();
    }
    // The new size goes to a new file, with the same folder and name but the present time:
    // "Talk(2011-03-04 09.15.00).asf" may be followed by "Talk(2011-03-04 09.20.30).asf".
    m_FileName = BuildFileName(m_Folder, m_Name);
    m_Format = format;
    m_FrameSize = size;
    if (InitRecorder())
        m_FrameTimer.Schedule(this, CKwTimeValue(0L, 200000L));
    else
        ::PostMessageW(m_hWnd, kMsgRecordFailed, 0, 0);
    return 0;
}

LRESULT CRecorderMainDlg::OnSourceFailed(UINT, WPARAM, LPARAM, BOOL&)
{
    Finish();
    return 0;
}

LRESULT CRecorderMainDlg::OnRecordFailed(UINT, WPARAM, LPARAM, BOOL&)
{
    // Finish comes first, so the timers are cancelled and the recorder is gone by the time the
    // text shows.
    Finish();
    ShowText(kRecordFailedText);
    return 0;
}

int CRecorderMainDlg::IsRunning()
{
    // Both pointers stay set while OnClickedStop's wait goes on, so a recording that is still
    // finishing counts as running.
    const int running = m_pIVideoSource != nullptr || m_pIAsfRecorder != nullptr ? 1 : 0;
    KW_INFO_TRACE("CRecorderMainDlg::Running? " << running << " m_pIVideoSource:" << (void*)m_pIVideoSource
                                                << " m_pIAsfRecorder:" << (void*)m_pIAsfRecorder);
    return running;
}

int CRecorderMainDlg::PutAudioData(const BYTE* aFrame)
{
    if (aFrame == nullptr) {
        KW_INFO_TRACE("CRecorderMainDlg::AV Module Error!");
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_RecorderLock);
    if (!m_bInitialized || m_pIAsfRecorder == nullptr) {
        // A part-filled block is thrown away, so sound from before a restart can't slip into the
        // next file.
        m_AudioFill = 0;
        return 0;
    }
    // The call carries no length: aFrame must hold kConfAudioBlock bytes.
    std::memcpy(m_Audio + m_AudioFill, aFrame, kConfAudioBlock);
    m_AudioFill += kConfAudioBlock;
    // Ten frames of 320 bytes fill one block of 3200. The fill never passes that, so m_Audio with
    // its 10240 bytes can't overflow.
    if (m_AudioFill >= kAudioBlock) {
        m_pIAsfRecorder->PutAudioData(m_Audio, kAudioBlock);
        m_AudioFill -= kAudioBlock;
        // With the present sizes nothing is left over; the move matters if the frame size stops
        // dividing the block size.
        std::memmove(m_Audio, m_Audio + kAudioBlock, m_AudioFill);
    }
    return 1;
}

int CRecorderMainDlg::SetVoiceSession(int)
{
    return 0;
}

void CRecorderMainDlg::OnClickedPause()
{
    // A toggle, used by the button and by OnTimer alike. A caller that wants one particular state
    // must look at m_bPaused first.
    m_bPaused = !m_bPaused;
    KW_INFO_TRACE("CRecorderMainDlg::OnClickedPause Pause = " << m_bPaused);
    SetPauseBitmaps();
    const std::u16string tip = Text(m_bPaused ? kRecordText : kPauseText);
    m_Pause.SetToolTip(reinterpret_cast<LPCWSTR>(tip.c_str()));
    SetTitle(m_bPaused ? kPauseText : kRecordText, true);
    if (m_pIVideoSource != nullptr)
        m_pIVideoSource->PauseRecord(m_bPaused);
    std::lock_guard<std::mutex> lock(m_RecorderLock);
    if (m_pIAsfRecorder != nullptr)
        m_pIAsfRecorder->Pause(m_bPaused);
}

void CRecorderMainDlg::OnClickedStop()
{
    KW_INFO_TRACE("CRecorderMainDlg::OnClickedStop");
    ::EnableWindow(::GetDlgItem(m_hWnd, kStopButton), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPauseButton), FALSE);
    SetTitle(kFinishingText, false);
    m_ClockTimer.Cancel();
    m_FrameTimer.Cancel();
    m_CheckTimer.Cancel();
    // Stopping is done in two steps: from here the finish timer asks for the buffers' state at
    // each tick, and OnTimer calls Finish when the wait is over. The recorder is only paused until
    // then.
    m_nFinishTicks = 0;
    m_FinishTimer.Schedule(this, CKwTimeValue(1));
    std::lock_guard<std::mutex> lock(m_RecorderLock);
    if (m_pIAsfRecorder != nullptr)
        m_pIAsfRecorder->Pause(1);
}

void CRecorderMainDlg::OnClickedOptions()
{
    CRecorderOptionsDlg options(m_Codec, m_FrameRate);
    if (options.DoModal(m_hWnd) != IDOK)
        return;
    // The button is disabled while recording, so a new choice takes effect with the next
    // recording. A cancelled dialog leaves both values as they were.
    m_Codec = options.GetCodec();
    m_FrameRate = options.GetRate();
}

void CRecorderMainDlg::OnTimer(CKwTimerWrapper* aId)
{
    // This timer and the finish timer come before the test of m_bPaused because both must work
    // during a pause. A recording stopped while paused would otherwise never finish.
    if (aId == &m_RestartTimer) {
        m_RestartTimer.Cancel();
        // The user may have resumed by the button in the meantime; toggling then would pause the
        // recording again.
        if (m_bPaused) {
            KW_INFO_TRACE("CRecorderMainDlg::We ReStart Now!");
            OnClickedPause();
        }
        return;
    }
    if (aId == &m_FinishTimer) {
        ++m_nFinishTicks;
        DWORD audio = 0, video = 0;
        {
            // The lock covers only the query, since Finish below takes it itself.
            std::lock_guard<std::mutex> lock(m_RecorderLock);
            if (m_pIAsfRecorder != nullptr)
                m_pIAsfRecorder->GetBufferRemain(&audio, &video);
        }
        // The wait goes on only while both buffers hold something and fewer than 30 ticks have
        // passed: with 40 and 12 left it continues, with 0 and 12, or at tick 30, it ends.
        if (audio != 0 && video != 0 && m_nFinishTicks < kFinishTicks) {
            KW_INFO_TRACE("CRecorderMainDlg::OnTimer"
                          << ", AudioRemain = " << audio << ", VideoRemain = " << video
                          << ", Time Spend = " << m_nFinishTicks);
            return;
        }
        KW_INFO_TRACE("CRecorderMainDlg::OnTimer"
                      << ", AudioRemain = " << audio << ", VideoRemain = " << video << ", TimeLimit = " << kFinishTicks
                      << ", TimeNeed = " << m_nFinishTicks);
        Finish();
        return;
    }
    // During a pause the seconds stand still, no frames are asked for and the buffers are not
    // checked.
    if (m_bPaused)
        return;
    if (aId == &m_ClockTimer) {
        ++m_nSeconds;
        SetTitle(kRecordText, true);
    } else if (aId == &m_FrameTimer) {
        if (m_pIVideoSource != nullptr)
            m_pIVideoSource->GetFrame();
    } else if (aId == &m_CheckTimer) {
        DWORD audio = 0, video = 0;
        int written = 0;
        {
            std::lock_guard<std::mutex> lock(m_RecorderLock);
            if (m_pIAsfRecorder == nullptr)
                return;
            m_pIAsfRecorder->GetBufferRemain(&audio, &video);
            written = m_pIAsfRecorder->GetWriteResult();
        }
        // A file that can no longer be written (a full disk) ends the recording at once.
        if (written != 0) {
            // Finish then runs from the message queue and not inside this timer call.
            KW_INFO_TRACE("CRecorderMainDlg::OnTimer write failed: " << written);
            ::PostMessageW(m_hWnd, kMsgRecordFailed, 0, 0);
            return;
        }
        // Whole-number division: 54 left gives 10 and goes on, 55 gives 11 and pauses.
        if (video / 5 > 10) {
            KW_INFO_TRACE("CRecorderMainDlg::For Good Performace we Must stop Work Now");
            // m_bPaused is FALSE at this point, so the toggle pauses. The restart timer resumes
            // the recording later.
            OnClickedPause();
            m_RestartTimer.Schedule(this, CKwTimeValue(1), 1);
        }
    }
}

void CRecorderMainDlg::Finish()
{
    // Finish can run with no recording, for instance from OnDestroy, so each release below checks
    // its pointer first.
    if (m_hWnd != nullptr) {
        ::EnableWindow(::GetDlgItem(m_hWnd, kRecordButton), TRUE);
        ::EnableWindow(::GetDlgItem(m_hWnd, kOptionsButton), TRUE);
        ::EnableWindow(::GetDlgItem(m_hWnd, kStopButton), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, kPauseButton), FALSE);
        SetTitle(kRecordText, false);
    }
    m_ClockTimer.Cancel();
    m_FrameTimer.Cancel();
    m_CheckTimer.Cancel();
    m_FinishTimer.Cancel();
    m_RestartTimer.Cancel();
    // Noted before the pointers are cleared: the window is hidden only when there was a recording
    // to end.
    const bool recording = m_pIVideoSource != nullptr || m_pIAsfRecorder != nullptr;
    if (recording && m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
    if (m_pIVideoSource != nullptr) {
        // The source is ended and destroyed before the recorder, and without m_RecorderLock held.
        m_pIVideoSource->EndRecord();
        IRecorderVideoSource::Destroy(1);
        m_pIVideoSource = nullptr;
    }
    {
        // Under the lock PutAudioData can't be inside the recorder while it is deleted; a later
        // call finds the null pointer and drops its sound.
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        if (m_pIAsfRecorder != nullptr) {
            m_pIAsfRecorder->Stop();
            m_pIAsfRecorder->UnInit();
            DeleteRecorder(m_pIAsfRecorder);
            m_pIAsfRecorder = nullptr;
        }
        m_bInitialized = FALSE;
        m_AudioFill = 0;
    }
    m_bPaused = FALSE;
    // Given up last, so the self recorder can't take the mutex before this recorder is deleted.
    CloseMutex();
}
