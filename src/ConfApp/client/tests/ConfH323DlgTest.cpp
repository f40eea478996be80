// The H.323 dialling dialog: its address files in the client's folder (whole lines, CR LF), when Call may be
// pressed, what a call sends or refuses, and Clear, driven by script over a recording conference.
#include "ConfH323Dlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwControlsStandard.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMessageBox.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "MeetCoreFiles.h"
#include "MeetCoreWindowKit.h"
#include "RecordingConference.h"

using namespace MeetCoreWindowKit;

namespace {

std::string ClientPath(const std::string& aName)
{
    CKwString path;
    GetModuleDirectory(GetMeetCoreModule(), path);
    return path + aName;
}

std::string ReadBytes(const std::string& aPath)
{
    std::string bytes;
    FILE* file = KwPlatformFopen(aPath.c_str(), "rb");
    if (file == nullptr) {
        return bytes;
    }
    for (int c = fgetc(file); c != EOF; c = fgetc(file)) {
        bytes.push_back(static_cast<char>(c));
    }
    fclose(file);
    return bytes;
}

void WriteBytes(const std::string& aPath, const std::string& aBytes)
{
    FILE* file = KwPlatformFopen(aPath.c_str(), "wb");
    ASSERT_NE(file, nullptr) << aPath;
    fwrite(aBytes.data(), 1, aBytes.size(), file);
    fclose(file);
}

bool Exists(const std::string& aPath)
{
    return GetFileAttributesA(aPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What a user's typing into a list's edit tells the dialog.
void TypeIntoList(HWND aDialog, int aId, const char* aText)
{
    HWND list = GetDlgItem(aDialog, aId);
    SetWindowTextA(list, aText);
    SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(aId, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(list));
}

bool CallEnabled(HWND aDialog)
{
    return IsWindowEnabled(GetDlgItem(aDialog, CConfH323Dlg::kCallId)) != FALSE;
}

class ConfH323DlgTest : public ::testing::Test
{
protected:
    ConfH323DlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        m_Manage.SetConference(&m_Conference);
        m_Manage.m_H323ServerList = {"gk.example.org", "10.1.1.1"};
        m_Manage.m_H323IPList = {"192.168.10.20"};
        Clear();
    }
    ~ConfH323DlgTest() override
    {
        Clear();
        m_Manage.SetConference(nullptr);
    }

    static void Clear()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }

    // Runs the dialog with aSteps (a function of the dialog) in its first step, then Cancel unless closed.
    INT_PTR Run(std::function<void(HWND)> aSteps, int aButton = IDCANCEL)
    {
        KwPlatformDialogSteps step;
        step.m_Ready = [aSteps] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            aSteps(dialog);
            return true;
        };
        step.m_Button = aButton;
        KwPlatformDialogPushSteps(step);
        CConfH323Dlg dialog(&m_Manage);
        dialog.SetCallIn(m_nCallIn);
        dialog.SetTitle(CConfManage::LoadResString(5590));
        const INT_PTR result = dialog.DoModal(m_Frame.m_hWnd);
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        KwPlatformDialogClearSteps();
        return result;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CRecordingConference m_Conference;
    CConfManage m_Manage;
    int m_nCallIn = 0;
};

} // namespace

TEST(ConfH323FileTest, EntriesAreWholeLinesWrittenWithCrLf)
{
    // A name of this process's own beside the client core, so no other test reads it.
    const std::string name = "h323-list-" + std::to_string(getpid()) + ".ini";
    const std::string path = ClientPath(name);
    const std::string kLong(25, '7'); // longer than the pieces the files were once read in
    WriteBytes(path, "10.0.0.1\n10.0.0.2\r\n10.0.0.1\r\n\r\n\n" + kLong + "\r\n10.0.0.9");
    std::vector<CKwString> list = {"10.0.0.2"};
    CConfH323Dlg::InitIPList(list, name.c_str());
    EXPECT_EQ(list, (std::vector<CKwString>{"10.0.0.2", "10.0.0.1", kLong, "10.0.0.9"}));
    DeleteFileA(path.c_str());

    CKwTestLogProbe log;
    CConfH323Dlg::InitIPList(list, name.c_str());
    EXPECT_EQ(log.CountContaining("CConfH323Dlg::InitIPList, file not exist"), 1u);
    EXPECT_EQ(list.size(), 4u);

    // Written one entry at a time, made when missing, and read back the same.
    CConfH323Dlg::SaveIPToFile("gk.example.org", name.c_str());
    CConfH323Dlg::SaveIPToFile(kLong, name.c_str());
    EXPECT_EQ(ReadBytes(path), "gk.example.org\r\n" + kLong + "\r\n");
    std::vector<CKwString> again;
    CConfH323Dlg::InitIPList(again, name.c_str());
    EXPECT_EQ(again, (std::vector<CKwString>{"gk.example.org", kLong}));
    DeleteFileA(path.c_str());

    CConfH323Dlg::SaveIPToFile("x", ("no-such-folder-" + std::to_string(getpid()) + "/h.ini").c_str());
    EXPECT_EQ(log.CountContaining("CConfH323Dlg::SaveIPToFile, file error"), 1u);
}

TEST_F(ConfH323DlgTest, CallIsEnabledOnlyWithServerAddressAndName)
{
    struct
    {
        const char* m_pszServer;
        const char* m_pszAddress;
        const char16_t* m_pszName;
        bool m_bEnabled;
    } const kCases[] = {
        {"gk", "10.0.0.5", u"Room 1", true},
        {"", "10.0.0.5", u"Room 1", false},
        {"gk", "", u"Room 1", false},
        {"gk", "10.0.0.5", u"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.m_pszServer) + "/" + c.m_pszAddress);
        bool atStart = true;
        bool enabled = !c.m_bEnabled;
        std::vector<std::string> servers;
        std::string caption;
        Run([&](HWND aDialog) {
            atStart = CallEnabled(aDialog);
            HWND list = GetDlgItem(aDialog, CConfH323Dlg::kServerId);
            for (LRESULT i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
                char text[64] = "";
                SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                servers.emplace_back(text);
            }
            char title[128] = "";
            GetWindowTextA(aDialog, title, sizeof(title));
            caption = title;
            SetDlgItemTextW(aDialog, CConfH323Dlg::kNameId, reinterpret_cast<LPCWSTR>(c.m_pszName));
            TypeIntoList(aDialog, CConfH323Dlg::kServerId, c.m_pszServer);
            TypeIntoList(aDialog, CConfH323Dlg::kAddressId, c.m_pszAddress);
            enabled = CallEnabled(aDialog);
        });
        EXPECT_FALSE(atStart);
        EXPECT_EQ(enabled, c.m_bEnabled);
        EXPECT_EQ(servers, (std::vector<std::string>{"gk.example.org", "10.1.1.1"})) << "the controller's servers";
        EXPECT_EQ(caption, CConfManage::LoadResString(5590));
    }

    // Choosing a remembered address counts as its text before the edit shows it.
    bool chosen = false;
    Run([&](HWND aDialog) {
        SetDlgItemTextW(aDialog, CConfH323Dlg::kNameId, reinterpret_cast<LPCWSTR>(u"Room"));
        TypeIntoList(aDialog, CConfH323Dlg::kServerId, "gk");
        HWND list = GetDlgItem(aDialog, CConfH323Dlg::kAddressId);
        SendMessageW(list, CB_SETCURSEL, 0, 0);
        SetWindowTextA(list, "");
        SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(CConfH323Dlg::kAddressId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        chosen = CallEnabled(aDialog);
    });
    EXPECT_TRUE(chosen);
}

TEST_F(ConfH323DlgTest, CallSendsTheTrimmedInvitationOrStays)
{
    const std::string kNameBytes("R\0o\0o\0m\0 \0\x0E\x66", 12); // "Room " and a character outside the code page
    struct
    {
        const char* m_pszName;
        const char* m_pszServer;
        const char* m_pszAddress;
        const char16_t* m_pszTyped;
        int m_nCallIn;
        bool m_bConference;
        bool m_bSent;
        const char* m_pszLeft; // the name edit's text when refused; null: closed
    } const kCases[] = {
        {"dial out", " gk.example.org ", "\t10.0.0.5 ", u"  Room \u660E ", 0, true, true, nullptr},
        {"call in", "gk.example.org", "10.0.0.5", u"Room \u660E", 1, true, true, nullptr},
        {"no conference", "gk.example.org", "10.0.0.5", u"Room \u660E", 0, false, false, nullptr},
        {"a name of blanks", "gk.example.org", "10.0.0.5", u"   ", 0, true, false, ""},
        {"already in", "gk.example.org", "10.0.0.99", u"Room \u660E", 0, true, false, "Room ?"},
    };
    m_Manage.m_H323InvitedList = {"10.0.0.99"};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        Clear();
        m_Conference.m_H323.clear();
        m_Manage.SetConference(c.m_bConference ? &m_Conference : nullptr);
        m_nCallIn = c.m_nCallIn;
        const bool refused = c.m_pszLeft != nullptr;
        if (refused) {
            KwPlatformMessageBoxPushAnswer(IDOK);
        }
        std::string left;
        bool callAfter = true;
        const INT_PTR result = Run(
            [&](HWND aDialog) {
                SetDlgItemTextW(aDialog, CConfH323Dlg::kNameId, reinterpret_cast<LPCWSTR>(c.m_pszTyped));
                TypeIntoList(aDialog, CConfH323Dlg::kServerId, c.m_pszServer);
                TypeIntoList(aDialog, CConfH323Dlg::kAddressId, c.m_pszAddress);
                SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(CConfH323Dlg::kCallId, BN_CLICKED), 0);
                char text[64] = "";
                GetDlgItemTextA(aDialog, CConfH323Dlg::kNameId, text, sizeof(text));
                left = text;
                callAfter = CallEnabled(aDialog);
            },
            refused ? IDCANCEL : 0);
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        if (refused) {
            EXPECT_EQ(result, IDCANCEL) << "the dialog stayed";
            EXPECT_EQ(left, c.m_pszLeft);
            EXPECT_TRUE(m_Conference.m_H323.empty());
            if (*c.m_pszLeft == 0) {
                EXPECT_FALSE(callAfter);
                EXPECT_TRUE(boxes.empty());
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(5589));
                EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(5587));
            }
            continue;
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.empty());
        if (!c.m_bSent) {
            EXPECT_TRUE(m_Conference.m_H323.empty());
            continue;
        }
        ASSERT_EQ(m_Conference.m_H323.size(), 1u);
        EXPECT_EQ(m_Conference.m_H323[0], (CRecordingConference::CH323Invite{"gk.example.org", "10.0.0.5", kNameBytes,
                                                                             static_cast<DWORD>(c.m_nCallIn)}));
    }
}

TEST_F(ConfH323DlgTest, ClearDeletesBothFilesAndAnswersRememberEachEntryOnce)
{
    const std::string servers = ClientPath(CConfH323Dlg::kServerFile);
    const std::string addresses = ClientPath(CConfH323Dlg::kAddressFile);
    CConfH323Dlg::SaveIPToFile("gk.example.org", CConfH323Dlg::kServerFile);
    CConfH323Dlg::SaveIPToFile("192.168.10.20", CConfH323Dlg::kAddressFile);
    ASSERT_TRUE(Exists(servers));
    ASSERT_TRUE(Exists(addresses));
    LRESULT serverCount = -1;
    LRESULT addressCount = -1;
    bool matched = false;
    Run([&](HWND aDialog) {
        SetDlgItemTextW(aDialog, CConfH323Dlg::kNameId, reinterpret_cast<LPCWSTR>(u"Room 1"));
        TypeIntoList(aDialog, CConfH323Dlg::kServerId, "gk.example.org");
        RedrawWindow(aDialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        matched = KwTestWindowMatchesGolden(aDialog, "meetcore-h323");
        SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(CConfH323Dlg::kClearId, BN_CLICKED), 0);
        serverCount = SendDlgItemMessageW(aDialog, CConfH323Dlg::kServerId, CB_GETCOUNT, 0, 0);
        addressCount = SendDlgItemMessageW(aDialog, CConfH323Dlg::kAddressId, CB_GETCOUNT, 0, 0);
        EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(aDialog, CConfH323Dlg::kServerId)), 0);
        EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(aDialog, CConfH323Dlg::kNameId)), 0);
    });
    EXPECT_TRUE(matched);
    EXPECT_EQ(serverCount, 0);
    EXPECT_EQ(addressCount, 0);
    EXPECT_TRUE(m_Manage.m_H323ServerList.empty());
    EXPECT_TRUE(m_Manage.m_H323IPList.empty());
    EXPECT_FALSE(Exists(servers));
    EXPECT_FALSE(Exists(addresses));

    // The answers: what a successful one remembers, once. One test owns the two files of the client's folder.
    DeleteFileA(servers.c_str());
    DeleteFileA(addresses.c_str());
    m_Manage.m_H323ServerList.clear();
    m_Manage.m_H323IPList.clear();
    auto call = [this](const char* aAddress) {
        return Run(
            [aAddress](HWND aDialog) {
                SetDlgItemTextW(aDialog, CConfH323Dlg::kNameId, reinterpret_cast<LPCWSTR>(u"Room 1"));
                TypeIntoList(aDialog, CConfH323Dlg::kServerId, "gk.example.org");
                TypeIntoList(aDialog, CConfH323Dlg::kAddressId, aAddress);
                SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(CConfH323Dlg::kCallId, BN_CLICKED), 0);
            },
            0);
    };
    const CKwString name("R\0o\0o\0m\0", 8);
    ASSERT_EQ(call("10.0.0.5"), IDOK);
    m_Manage.OnInviteH323UserRspn(CQuenSID(), CQuenSID(), name, 0);
    m_Manage.OnInviteH323UserRspn(CQuenSID(), CQuenSID(), name, 0);
    EXPECT_EQ(m_Manage.m_H323ServerList, (std::vector<CKwString>{"gk.example.org"}));
    EXPECT_EQ(m_Manage.m_H323IPList, (std::vector<CKwString>{"10.0.0.5"}));
    EXPECT_EQ(m_Manage.m_H323InvitedList, (std::vector<CKwString>{"10.0.0.5"}));
    EXPECT_EQ(ReadBytes(servers), "gk.example.org\r\n");
    EXPECT_EQ(ReadBytes(addresses), "10.0.0.5\r\n") << "one line each, CR LF";

    // A refused invitation is not remembered.
    ASSERT_EQ(call("10.0.0.6"), IDOK);
    m_Manage.OnInviteH323UserRspn(CQuenSID(), CQuenSID(), name, 1);
    EXPECT_EQ(m_Manage.m_H323IPList.size(), 1u);
    EXPECT_EQ(ReadBytes(addresses), "10.0.0.5\r\n");

    // After Clear the next answered invitation makes both files again.
    Run([](HWND aDialog) { SendMessageW(aDialog, WM_COMMAND, MAKEWPARAM(CConfH323Dlg::kClearId, BN_CLICKED), 0); });
    EXPECT_FALSE(Exists(servers));
    ASSERT_EQ(call("10.0.0.7"), IDOK);
    m_Manage.OnInviteH323UserRspn(CQuenSID(), CQuenSID(), name, 0);
    EXPECT_EQ(ReadBytes(servers), "gk.example.org\r\n");
    EXPECT_EQ(ReadBytes(addresses), "10.0.0.7\r\n");
    DeleteFileA(servers.c_str());
    DeleteFileA(addresses.c_str());
}
