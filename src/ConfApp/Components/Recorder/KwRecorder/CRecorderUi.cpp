#include "CRecorderUi.h"

#include "KwAtlWindow.h"
#include "KwPlatformCodePages.h"
#include "KwUserImages.h"
#include "KwUserMessageBox.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"
#include "UPellamBmpButton.h"

std::u16string CRecorderUi::Text(UINT aId)
{
    WCHAR buf[512] = {};
    const int n = LoadStringW(KwAtl::ResourceInstance(), aId, buf, 512);
    return std::u16string(buf, buf + (n > 0 ? n : 0));
}

void CRecorderUi::ShowText(HWND aOwner, UINT aText)
{
    const std::u16string caption = Text(KwRecorderRes::kCaption);
    const std::u16string text = Text(aText);
    MessageBoxW(aOwner, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(caption.c_str()),
                MB_OK | MB_ICONINFORMATION);
}

void CRecorderUi::SetButton(HWND aDialog, CUPellamBmpButton& aButton, int aId, const UINT (&aBitmaps)[4], UINT aTip,
                            int aX, int aY, int aSize)
{
    HWND item = ::GetDlgItem(aDialog, aId);
    aButton.SubclassWindow(item);
    aButton.SetStyle(4);
    HINSTANCE res = KwAtl::ResourceInstance();
    HBITMAP normal = LoadBitmapW(res, MAKEINTRESOURCEW(aBitmaps[0]));
    aButton.SetBmpNormal(normal);
    aButton.SetBmpOver(LoadBitmapW(res, MAKEINTRESOURCEW(aBitmaps[1])));
    aButton.SetBmpFocus(LoadBitmapW(res, MAKEINTRESOURCEW(aBitmaps[0])));
    aButton.SetBmpPushed(LoadBitmapW(res, MAKEINTRESOURCEW(aBitmaps[2])));
    aButton.SetBmpDisable(LoadBitmapW(res, MAKEINTRESOURCEW(aBitmaps[3])));
    const std::u16string tip = Text(aTip);
    aButton.SetToolTip(reinterpret_cast<LPCWSTR>(tip.c_str()));
    if (aSize != 0) {
        ::MoveWindow(item, aX, aY, aSize, aSize, TRUE);
        return;
    }
    BITMAP info{};
    if (normal != nullptr && GetObjectW(normal, sizeof info, &info) != 0) {
        RECT place{};
        ::GetWindowRect(item, &place);
        POINT at{place.left, place.top};
        ::ScreenToClient(aDialog, &at);
        ::MoveWindow(item, at.x, at.y, info.bmWidth, info.bmHeight, TRUE);
    }
}

std::string CRecorderUi::Narrow(const std::u16string& aText)
{
    if (aText.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(aText.c_str()),
                                      static_cast<int>(aText.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(aText.c_str()), static_cast<int>(aText.size()),
                            out.data(), n, nullptr, nullptr);
    return out;
}

std::u16string CRecorderUi::Widen(const std::string& aText)
{
    if (aText.empty())
        return std::u16string();
    const int n = MultiByteToWideChar(CP_UTF8, 0, aText.c_str(), static_cast<int>(aText.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, aText.c_str(), static_cast<int>(aText.size()),
                            reinterpret_cast<LPWSTR>(out.data()), n);
    return out;
}
