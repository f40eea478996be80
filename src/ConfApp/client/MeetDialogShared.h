#pragma once
// Window-message handlers the client core's dialogs and panels share. UI thread only.
#include "KwMeetCoreExport.h"
#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

#include <vector>

class CConfManage;
class CPellamBmpButton;
class CUString;
struct CSubConfInfo;

// The client core's background behind static texts.
constexpr COLORREF kMeetStaticBack = RGB(224, 232, 243);
// The frame drawn around a dialog's edits and lists.
constexpr COLORREF kMeetControlFrame = RGB(189, 201, 203);
// A sub-conference's limit of attendees: 1 to 20, or no limit.
constexpr int kSubConfMaxLimit = 20;
constexpr int kSubConfNoLimit = 21;
// The size the dialogs give their OK and Cancel pictures.
constexpr int kMeetButtonWidth = 55;
constexpr int kMeetButtonHeight = 20;

// WM_CTLCOLORSTATIC: the text background aBack on aDc, the hollow stock brush returned, so statics show the face.
KW_MEETCORE_EXPORT LRESULT OnCtlColorStatic(HDC aDc, COLORREF aBack = kMeetStaticBack);
// WM_ERASEBKGND: aWindow's client area filled with the controller's background brush. Returns 0, as the dialogs
// of this library always have.
KW_MEETCORE_EXPORT LRESULT OnEraseBkgndFill(CConfManage* aManage, HWND aWindow, HDC aDc);
// The dialog's button aId made the picture button aButton with aNormal and aPressed (pressed also on hover);
// FALSE when the dialog has no such button.
KW_MEETCORE_EXPORT BOOL InitDialogBmpButton(HWND aDialog, CPellamBmpButton& aButton, int aId, UINT aNormal,
                                            UINT aPressed);
// The same, with the disabled picture aDisabled, moved to 55 x 20 at its template place.
KW_MEETCORE_EXPORT BOOL InitDialogBmpButtonSized(HWND aDialog, CPellamBmpButton& aButton, int aId, UINT aNormal,
                                                 UINT aPressed, UINT aDisabled);
// A one-pixel frame in aColor around the dialog's control aId: top and left on its rectangle, bottom and right one
// pixel inside it.
KW_MEETCORE_EXPORT void DrawControlFrame(HWND aDialog, HDC aDc, int aId, COLORREF aColor);
// aOut set to the UTF-16LE text that aText's bytes hold (two bytes a unit; an odd last byte is no unit).
KW_MEETCORE_EXPORT void StdStringToUString(const CKwString& aText, CUString& aOut);
// The other way: aText (NUL-ended UTF-16) as UTF-16LE bytes, as the roster and the conference carry names.
KW_MEETCORE_EXPORT CKwString UStringToStdString(const WCHAR* aText);
// A list view made a report list without header, with check boxes and one column aWidth pixels wide.
KW_MEETCORE_EXPORT void InitCheckList(HWND aList, int aWidth);
// The item data of aList's checked rows, in row order.
KW_MEETCORE_EXPORT std::vector<DWORD> CheckedItemData(HWND aList);
// A limit field's number (its first 10 characters as a decimal; 0 for anything else).
KW_MEETCORE_EXPORT int ReadLimitField(HWND aField);
// On each change of a limit field: 1 to 20 becomes aLastValid; anything else puts aLastValid back, selected.
KW_MEETCORE_EXPORT void GuardLimitField(HWND aField, int& aLastValid);
// The main controller's node of the sub-conference aManage is in, or null.
KW_MEETCORE_EXPORT const CSubConfInfo* FindOwnSubConf(const CConfManage* aManage);
