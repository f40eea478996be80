#pragma once
// The stand-in of the Shockwave Flash control, registered under its class id and programmatic identifier
// "ShockwaveFlash.ShockwaveFlash" when this library is loaded: it reads the movie's header (KwSwfHeader.h) and
// counts its frames on the platform's clock at the header's rate while playing, from the first to the last and
// round again (a movie loops). In a host window ("AtlAxWin") it draws, on that window's thread, the picture of the
// movie's video at the frame shown (KwSwfVideo.h) over the window, its shape kept, black around it or without
// one. The calls are the control's own, without its dispatch interface. Any thread.
#include "KwPlatformOle.h"
#include "KwSwfHeader.h"

class IShockwaveFlash : public IUnknown
{
public:
    // The movie's path (UTF-16): its header is read and the movie plays from its first frame. A file that is not
    // a readable movie (or an LZMA one) gives E_FAIL and leaves no movie.
    virtual HRESULT put_Movie(BSTR aPath) = 0;
    virtual HRESULT get_Movie(BSTR* aPath) = 0;
    // 0 without a movie.
    virtual HRESULT get_TotalFrames(LONG* aFrames) = 0;
    // The frame shown now, from 0.
    virtual HRESULT CurrentFrame(LONG* aFrame) = 0;
    virtual HRESULT get_Playing(VARIANT_BOOL* aPlaying) = 0;
    virtual HRESULT put_WMode(BSTR aMode) = 0;
    virtual HRESULT get_WMode(BSTR* aMode) = 0;
    // Plays on from the frame shown.
    virtual HRESULT Play() = 0;
    // One frame back (none before the first), and halts.
    virtual HRESULT Back() = 0;
    // Halts at the frame shown.
    virtual HRESULT Stop() = 0;
};

KW_FLASH_EXPORT extern const CLSID CLSID_ShockwaveFlash;
KW_FLASH_EXPORT extern const IID IID_IShockwaveFlash;
