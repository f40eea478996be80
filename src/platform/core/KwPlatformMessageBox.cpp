/*
 * Answers message boxes without drawing them. MessageBoxA and MessageBoxW turn null arguments into
 * defaults and pass their texts to KwShow, which chooses the answer in three steps: the next
 * scripted answer, then the installed asker, then the default button of the box type. The script,
 * the records and the observer share one state object behind one mutex, while the asker is a
 * separate atomic pointer. The script can come from an environment variable, read once on the
 * first call that needs the queue. KwShow records each finished box before it tells the observer.
 */
#include "KwPlatformMessageBox.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <deque>
#include <mutex>

#include "KwPlatformCodePages.h"

namespace {

struct KwMessageBoxState
{
    std::mutex m_lock;
    // Also set by KwPlatformMessageBoxClearScript, so a cleared script is not refilled from the
    // environment later.
    bool m_bEnvironmentRead = false;
    std::deque<int> m_answers;
    std::vector<KwPlatformMessageBoxRecord> m_records;
    std::function<void(const KwPlatformMessageBoxRecord&)> m_observer;
};

KwMessageBoxState& KwState()
{
    static KwMessageBoxState* state = new KwMessageBoxState; // boxes may come from static destructors
    return *state;
}

struct KwAnswerName
{
    const char* m_name;
    int m_answer;
};

// Used in both directions: from name to answer for the script, from answer to name for the note on
// standard error.
const KwAnswerName kKwAnswerNames[] = {
    {"ok", IDOK},   {"cancel", IDCANCEL}, {"abort", IDABORT},       {"retry", IDRETRY},       {"ignore", IDIGNORE},
    {"yes", IDYES}, {"no", IDNO},         {"tryagain", IDTRYAGAIN}, {"continue", IDCONTINUE},
};

const char* KwAnswerText(int aAnswer)
{
    for (const KwAnswerName& entry : kKwAnswerNames)
        if (entry.m_answer == aAnswer)
            return entry.m_name;
    return "?";
}

// The buttons of a box type, in their order on the box.
int KwButtons(UINT aType, int* aButtons)
{
    // The caller's array needs room for three entries. The mask drops the icon, default button and
    // modality bits, so they do not affect the choice.
    switch (aType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        aButtons[0] = IDOK;
        aButtons[1] = IDCANCEL;
        return 2;
    case MB_ABORTRETRYIGNORE:
        aButtons[0] = IDABORT;
        aButtons[1] = IDRETRY;
        aButtons[2] = IDIGNORE;
        return 3;
    case MB_YESNOCANCEL:
        aButtons[0] = IDYES;
        aButtons[1] = IDNO;
        aButtons[2] = IDCANCEL;
        return 3;
    case MB_YESNO:
        aButtons[0] = IDYES;
        aButtons[1] = IDNO;
        return 2;
    case MB_RETRYCANCEL:
        aButtons[0] = IDRETRY;
        aButtons[1] = IDCANCEL;
        return 2;
    case MB_CANCELTRYCONTINUE:
        aButtons[0] = IDCANCEL;
        aButtons[1] = IDTRYAGAIN;
        aButtons[2] = IDCONTINUE;
        return 3;
    // MB_OK and type values not listed above give a single OK button, so the count is at least 1
    // and aButtons[0] is valid for every type.
    default:
        aButtons[0] = IDOK;
        return 1;
    }
}

// The caller must hold the state's lock.
void KwReadEnvironment(KwMessageBoxState& aState)
{
    if (aState.m_bEnvironmentRead)
        return;
    aState.m_bEnvironmentRead = true;
    const char* list = std::getenv("KW_MESSAGEBOX_ANSWERS");
    if (!list)
        return;
    std::deque<int> fromEnvironment;
    std::string item;
    // The terminating zero is handled like a comma, so the last item is stored too. Spaces are
    // dropped: "yes, no" becomes "yes" and "no" and queues 6 and 7. Empty items and unknown names
    // give 0 and are skipped.
    for (const char* at = list;; ++at) {
        if (*at == ',' || *at == 0) {
            int answer = KwPlatformMessageBoxAnswerFromName(item.c_str());
            if (answer != 0)
                fromEnvironment.push_back(answer);
            item.clear();
            if (*at == 0)
                break;
        } else if (*at != ' ') {
            item.push_back(*at);
        }
    }
    aState.m_answers.insert(aState.m_answers.begin(), fromEnvironment.begin(), fromEnvironment.end());
}

void KwAppendUtf8(std::string& aOut, LPCWSTR aText)
{
    size_t length = 0;
    while (aText && aText[length] != 0)
        ++length;
    KwUtf16ToUtf8Append(aOut, aText, length);
}

// Read by KwShow outside the state's lock, hence atomic.
std::atomic<KwPlatformMessageBoxAsker> g_Asker{nullptr};

int KwShow(HWND aOwner, std::string aText, std::string aCaption, UINT aType)
{
    KwMessageBoxState& state = KwState();
    KwPlatformMessageBoxRecord record{aOwner, std::move(aText), std::move(aCaption), aType, 0, false};
    int buttons[3];
    int count = KwButtons(aType, buttons);
    std::function<void(const KwPlatformMessageBoxRecord&)> observer;
    {
        std::lock_guard<std::mutex> guard(state.m_lock);
        KwReadEnvironment(state);
        if (!state.m_answers.empty()) {
            int scripted = state.m_answers.front();
            // The answer is used up even when the box has no such button: a scripted IDYES on an
            // OK box is removed, and the box goes on to the asker or its default.
            state.m_answers.pop_front();
            for (int i = 0; i < count; ++i)
                if (buttons[i] == scripted) {
                    record.m_answer = scripted;
                    record.m_bScripted = true;
                }
        }
        if (!record.m_bScripted) {
            // The default button number sits in bits 8 to 11: MB_YESNO with MB_DEFBUTTON2 gives
            // 0x100 >> 8 = 1, so buttons[1], IDNO. A number past the last button falls back to the
            // first.
            int index = static_cast<int>((aType & MB_DEFMASK) >> 8);
            record.m_answer = buttons[index < count ? index : 0];
        }
    }
    // Without a script a person may answer, when the window layer shows the box to one.
    bool asked = false;
    if (!record.m_bScripted) {
        if (KwPlatformMessageBoxAsker asker = g_Asker.load()) {
            // Called without the lock, so other threads can use the state meanwhile and the asker
            // may itself open a box or change the script. An answer that is not one of the buttons
            // is ignored and the default stands.
            int answer = asker(aOwner, record.m_text.c_str(), record.m_caption.c_str(), aType);
            for (int i = 0; i < count; ++i) {
                if (buttons[i] == answer) {
                    record.m_answer = answer;
                    asked = true;
                }
            }
        }
    }
    {
        std::lock_guard<std::mutex> guard(state.m_lock);
        state.m_records.push_back(record);
        // Copied under the lock and called after it is released, so an observer may read the
        // records or push answers without a deadlock.
        observer = state.m_observer;
    }
    if (!record.m_bScripted && !asked) {
        std::string note = "MessageBox [" + record.m_caption + "] " + record.m_text + " -> " +
                           KwAnswerText(record.m_answer) + " (no scripted answer: default button)\n";
        ssize_t ignored = ::write(2, note.data(), note.size());
        (void)ignored;
    }
    if (observer)
        observer(record);
    return record.m_answer;
}

} // namespace

int MessageBoxA(HWND aOwner, LPCSTR aText, LPCSTR aCaption, UINT aType)
{
    return KwShow(aOwner, aText ? aText : "", aCaption ? aCaption : "Error", aType);
}

int MessageBoxW(HWND aOwner, LPCWSTR aText, LPCWSTR aCaption, UINT aType)
{
    std::string text;
    std::string caption;
    KwAppendUtf8(text, aText);
    if (aCaption)
        KwAppendUtf8(caption, aCaption);
    else
        caption = "Error";
    return KwShow(aOwner, std::move(text), std::move(caption), aType);
}

void KwPlatformSetMessageBoxAsker(KwPlatformMessageBoxAsker aAsker)
{
    g_Asker.store(aAsker);
}

void KwPlatformMessageBoxPushAnswer(int aAnswer)
{
    KwMessageBoxState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    KwReadEnvironment(state);
    state.m_answers.push_back(aAnswer);
}

// Marking the environment as read matters when nothing has read it yet: otherwise the next box
// would load its answers after the clear.
void KwPlatformMessageBoxClearScript()
{
    KwMessageBoxState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_bEnvironmentRead = true;
    state.m_answers.clear();
}

size_t KwPlatformMessageBoxPendingAnswers()
{
    KwMessageBoxState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    // Read first, so that answers from the environment are counted even before the first box.
    KwReadEnvironment(state);
    return state.m_answers.size();
}

std::vector<KwPlatformMessageBoxRecord> KwPlatformMessageBoxRecords()
{
    KwMessageBoxState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    return state.m_records;
}

void KwPlatformMessageBoxClearRecords()
{
    KwMessageBoxState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_records.clear();
}

void KwPlatformMessageBoxSetObserver(std::function<void(const KwPlatformMessageBoxRecord&)> aObserver)
{
    KwMessageBoxState& state = KwState();
    std::lock_guard<std::mutex> guard(state.m_lock);
    state.m_observer = std::move(aObserver);
}

// A name starting with a digit is taken as the number itself, without a check against known
// answers: "6" gives IDYES. Other names are compared without regard to case. Null, empty and
// unknown names give 0, which the environment reader treats as no answer.
int KwPlatformMessageBoxAnswerFromName(const char* aName)
{
    if (!aName || !*aName)
        return 0;
    if (*aName >= '0' && *aName <= '9')
        return std::atoi(aName);
    for (const KwAnswerName& entry : kKwAnswerNames)
        if (strcasecmp(entry.m_name, aName) == 0)
            return entry.m_answer;
    return 0;
}
