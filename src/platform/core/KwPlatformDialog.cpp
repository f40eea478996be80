#include "KwPlatformDialog.h"

#include "KwPlatformWindowLayer.h"

#include <unistd.h>

#include <cstring>
#include <deque>
#include <mutex>

namespace {

// Dialog handles and item handles live in their own range, apart from the message queue's windows.
constexpr ULONG_PTR kKwDialogBase = 0x7E000000u;
constexpr ULONG_PTR kKwItemShift = 16; // item handle = dialog handle + (id + 1) << shift, kept below 2^32

struct KwDialog
{
    HWND m_handle;
    DLGPROC m_proc;
    std::map<int, std::string> m_items;
    bool m_bEnded = false;
    INT_PTR m_result = 0;
    bool m_bVisible = true;
    KwPlatformDialogRecord m_record;
};

struct KwDialogState
{
    std::mutex m_lock;
    std::deque<KwPlatformDialogAnswer> m_answers;
    std::vector<KwPlatformDialogRecord> m_records;
    std::map<ULONG_PTR, KwDialog*> m_open;
    ULONG_PTR m_next = 1;
    HWND m_focus = NULL;
    bool m_bFails = false;
};

KwDialogState& KwState()
{
    static KwDialogState* state = new KwDialogState;
    return *state;
}

void KwNote(const std::string& aText)
{
    std::string line = "Dialog " + aText + "\n";
    ssize_t ignored = ::write(2, line.data(), line.size());
    (void)ignored;
}

// The dialog of a dialog or item handle, and the item id (-1 for the dialog itself). Lock held.
KwDialog* KwFind(KwDialogState& aState, HWND aWindow, int* aItem)
{
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(aWindow);
    if (value < kKwDialogBase)
        return NULL;
    ULONG_PTR dialog = value & ((ULONG_PTR(1) << kKwItemShift) - 1);
    auto found = aState.m_open.find(dialog);
    if (found == aState.m_open.end())
        return NULL;
    ULONG_PTR item = (value - kKwDialogBase - dialog) >> kKwItemShift;
    if (aItem)
        *aItem = item == 0 ? -1 : static_cast<int>(item - 1);
    return found->second;
}

// Presses the answer's button; the answer's texts are typed first.
void KwApply(KwDialog& aDialog, const KwPlatformDialogAnswer& aAnswer)
{
    {
        KwDialogState& state = KwState();
        std::lock_guard<std::mutex> guard(state.m_lock);
        for (const auto& typed : aAnswer.m_typed)
            aDialog.m_items[typed.first] = typed.second;
    }
    if (aAnswer.m_button == 0) {
        if (!aDialog.m_proc(aDialog.m_handle, WM_CLOSE, 0, 0) && !aDialog.m_bEnded)
            aDialog.m_proc(aDialog.m_handle, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    aDialog.m_proc(aDialog.m_handle, WM_COMMAND, MAKELONG(aAnswer.m_button, BN_CLICKED), 0);
}

} // namespace

INT_PTR DialogBoxParamA(HINSTANCE aInstance, LPCSTR aTemplate, HWND aParent, DLGPROC aProc, LPARAM aInitParam)
{
    // A template of a resource module makes a real dialog of the window layer.
    const KwPlatformWindowLayer* layer = KwPlatformWindowLayerOf();
    INT_PTR layerResult = -1;
    if (layer != NULL && aProc != NULL &&
        layer->m_DialogBox(aInstance, aTemplate, aParent, aProc, aInitParam, &layerResult))
        return layerResult;
    KwDialogState& state = KwState();
    KwDialog dialog;
    {
        std::lock_guard<std::mutex> guard(state.m_lock);
        if (state.m_bFails || !aProc) {
            SetLastError(aProc ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER);
            return -1;
        }
        ULONG_PTR id = state.m_next;
        state.m_next = state.m_next % ((ULONG_PTR(1) << kKwItemShift) - 1) + 1;
        dialog.m_handle = reinterpret_cast<HWND>(kKwDialogBase + id);
        dialog.m_proc = aProc;
        ULONG_PTR name = reinterpret_cast<ULONG_PTR>(aTemplate);
        dialog.m_record.m_template = name < 0x10000 ? static_cast<int>(name) : -1;
        dialog.m_record.m_parent = aParent;
        dialog.m_record.m_result = 0;
        dialog.m_record.m_bScripted = true;
        state.m_open[id] = &dialog;
    }
    aProc(dialog.m_handle, WM_INITDIALOG, 0, aInitParam);

    // A thread timer wakes the loop while an answer waits for its condition, which may be made true elsewhere.
    UINT_PTR wake = 0;
    BOOL notQuit = KwPlatformRunModalLoop([&]() {
        while (!dialog.m_bEnded) {
            KwPlatformDialogAnswer answer;
            bool usedUp = false;
            {
                std::lock_guard<std::mutex> guard(state.m_lock);
                if (state.m_answers.empty()) {
                    usedUp = true;
                } else {
                    if (state.m_answers.front().m_ready && !state.m_answers.front().m_ready()) {
                        if (!wake)
                            wake = SetTimer(NULL, 0, 10, NULL);
                        return false;
                    }
                    answer = state.m_answers.front();
                    state.m_answers.pop_front();
                }
            }
            if (usedUp) {
                dialog.m_record.m_bScripted = false;
                KwNote(std::to_string(dialog.m_record.m_template) + ": no scripted answer: cancelled");
                dialog.m_proc(dialog.m_handle, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), 0);
                if (!dialog.m_bEnded) {
                    dialog.m_bEnded = true;
                    dialog.m_result = IDCANCEL;
                }
                break;
            }
            KwApply(dialog, answer);
        }
        return true;
    });
    if (wake)
        KillTimer(NULL, wake);
    if (!notQuit && !dialog.m_bEnded)
        dialog.m_result = 0;

    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_open.erase(reinterpret_cast<ULONG_PTR>(dialog.m_handle) - kKwDialogBase);
    if (KwFind(state, state.m_focus, NULL) == NULL)
        state.m_focus = NULL;
    dialog.m_record.m_result = dialog.m_result;
    state.m_records.push_back(dialog.m_record);
    return dialog.m_result;
}

BOOL EndDialog(HWND aDialog, INT_PTR aResult)
{
    KwDialogState& state = KwState();
    std::unique_lock<std::mutex> guard(state.m_lock);
    int item = 0;
    KwDialog* dialog = KwFind(state, aDialog, &item);
    if (!dialog && KwPlatformWindowLayerOf() != NULL) {
        guard.unlock();
        return KwPlatformWindowLayerOf()->m_EndDialog(aDialog, aResult);
    }
    if (!dialog || item != -1 || dialog->m_bEnded)
        return FALSE;
    dialog->m_bEnded = true;
    dialog->m_result = aResult;
    return TRUE;
}

HWND GetDlgItem(HWND aDialog, int aItem)
{
    KwDialogState& state = KwState();
    std::unique_lock<std::mutex> guard(state.m_lock);
    int item = 0;
    KwDialog* dialog = KwFind(state, aDialog, &item);
    if (!dialog && KwPlatformWindowLayerOf() != NULL) {
        guard.unlock();
        return KwPlatformWindowLayerOf()->m_GetDlgItem(aDialog, aItem);
    }
    if (!dialog || item != -1 || aItem < 0 || aItem >= 0x8000)
        return NULL;
    ULONG_PTR value = reinterpret_cast<ULONG_PTR>(aDialog) + (static_cast<ULONG_PTR>(aItem + 1) << kKwItemShift);
    return reinterpret_cast<HWND>(value);
}

UINT GetDlgItemTextA(HWND aDialog, int aItem, LPSTR aText, int aMax)
{
    if (!aText || aMax <= 0)
        return 0;
    aText[0] = 0;
    KwDialogState& state = KwState();
    std::unique_lock<std::mutex> guard(state.m_lock);
    int item = 0;
    KwDialog* dialog = KwFind(state, aDialog, &item);
    if (!dialog && KwPlatformWindowLayerOf() != NULL) {
        guard.unlock();
        return KwPlatformWindowLayerOf()->m_GetDlgItemTextA(aDialog, aItem, aText, aMax);
    }
    if (!dialog || item != -1)
        return 0;
    auto found = dialog->m_items.find(aItem);
    if (found == dialog->m_items.end())
        return 0;
    size_t count = std::min(found->second.size(), static_cast<size_t>(aMax - 1));
    std::memcpy(aText, found->second.data(), count);
    aText[count] = 0;
    return static_cast<UINT>(count);
}

BOOL SetDlgItemTextA(HWND aDialog, int aItem, LPCSTR aText)
{
    KwDialogState& state = KwState();
    std::unique_lock<std::mutex> guard(state.m_lock);
    int item = 0;
    KwDialog* dialog = KwFind(state, aDialog, &item);
    if (!dialog && KwPlatformWindowLayerOf() != NULL) {
        guard.unlock();
        return KwPlatformWindowLayerOf()->m_SetDlgItemTextA(aDialog, aItem, aText);
    }
    if (!dialog || item != -1)
        return FALSE;
    std::string text = aText ? aText : "";
    dialog->m_items[aItem] = text;
    dialog->m_record.m_texts[aItem] = text;
    return TRUE;
}

HWND SetFocus(HWND aWindow)
{
    KwDialogState& state = KwState();
    std::unique_lock<std::mutex> guard(state.m_lock);
    if (!KwFind(state, aWindow, NULL) && KwPlatformWindowLayerOf() != NULL) {
        guard.unlock();
        return KwPlatformWindowLayerOf()->m_SetFocus(aWindow); // a window of the window layer
    }
    HWND previous = state.m_focus;
    if (KwFind(state, aWindow, NULL))
        state.m_focus = aWindow;
    return previous;
}

BOOL ShowWindow(HWND aWindow, int aCommand)
{
    KwDialogState& state = KwState();
    std::unique_lock<std::mutex> guard(state.m_lock);
    int item = 0;
    KwDialog* dialog = KwFind(state, aWindow, &item);
    if (!dialog && KwPlatformWindowLayerOf() != NULL) {
        guard.unlock();
        return KwPlatformWindowLayerOf()->m_ShowWindow(aWindow, aCommand);
    }
    if (!dialog || item != -1)
        return FALSE;
    BOOL wasVisible = dialog->m_bVisible ? TRUE : FALSE;
    dialog->m_bVisible = aCommand != SW_HIDE;
    return wasVisible;
}

HWND GetDesktopWindow()
{
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x10010u));
}

void KwPlatformDialogPushAnswer(const KwPlatformDialogAnswer& aAnswer)
{
    KwDialogState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_answers.push_back(aAnswer);
}

void KwPlatformDialogClearScript()
{
    KwDialogState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_answers.clear();
}

size_t KwPlatformDialogPendingAnswers()
{
    KwDialogState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return state.m_answers.size();
}

std::vector<KwPlatformDialogRecord> KwPlatformDialogRecords()
{
    KwDialogState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return state.m_records;
}

void KwPlatformDialogClearRecords()
{
    KwDialogState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_records.clear();
}

int KwPlatformDialogOpenCount()
{
    KwDialogState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return static_cast<int>(state.m_open.size());
}

void KwPlatformDialogSetFails(bool aFails)
{
    KwDialogState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_bFails = aFails;
}
