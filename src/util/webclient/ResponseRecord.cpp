#include "ResponseRecord.h"

#include <cctype>
#include <ctime>

#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformFiles.h"
#include "WebcliSettings.h"

BOOL CResponseRecord::Open(const CKwString& aFileName)
{
    Close();
    m_strFileName = aFileName;
    m_pFile = ::KwPlatformFopen(aFileName.c_str(), "r+t");
    if (!m_pFile)
        m_pFile = ::KwPlatformFopen(aFileName.c_str(), "w+t");
    if (!m_pFile)
        KW_ERROR_TRACE("CResponseRecord::Open: can't open file:" << aFileName);
    return m_pFile != nullptr;
}

void CResponseRecord::Close()
{
    if (m_pFile)
        ::fclose(m_pFile);
    m_pFile = nullptr;
}

DWORD CResponseRecord::Limit()
{
    DWORD dwLimit = CWebcliSettings::Number("RecordLimit", 1u << 20);
    return dwLimit >= 1024 ? dwLimit : 1024;
}

CKwString CResponseRecord::Folder()
{
    CKwString folder = CWebcliSettings::Text("RecordFolder");
    return folder.empty() ? CKwString(CKwLog::Instance()->GetLogDir()) : folder;
}

CKwString CResponseRecord::MakeForSite(CResponseRecord& aRecord)
{
    CKwString folder = Folder();
    ::CreateDirectoryA(folder.c_str(), NULL);
    CKwString path = folder + "\\httpresponse.rrr";
    ::DeleteFileA(path.c_str());
    aRecord.Open(path);
    return path;
}

void CResponseRecord::Record(DWORD aRequest, const char* aData, size_t aLength)
{
    if (!m_pFile && !m_strFileName.empty())
        Open(m_strFileName);
    if (!m_pFile) {
        KW_ERROR_TRACE("CResponseRecord::Record: empty file. request=" << aRequest);
        return;
    }
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char stamp[64];
    ::snprintf(stamp, sizeof(stamp), "%02u-%02u %02u:%02u:%02u[%5d]:", (unsigned)now.wMonth, (unsigned)now.wDay,
               (unsigned)now.wHour, (unsigned)now.wMinute, (unsigned)now.wSecond, (int)aRequest);
    ::fseek(m_pFile, 0, SEEK_END);
    long lSize = ::ftell(m_pFile);
    if (lSize > 0 && (unsigned long)lSize + aLength > Limit()) {
        // Bounded: the earlier text is kept once beside the new file.
        Close();
        CKwString old = m_strFileName + ".old";
        ::DeleteFileA(old.c_str());
        ::MoveFileA(m_strFileName.c_str(), old.c_str());
        m_pFile = ::KwPlatformFopen(m_strFileName.c_str(), "w+t");
        if (!m_pFile)
            return;
    }
    CKwString line = stamp;
    line.append(aData, aLength);
    line += "\n";
    ::fwrite(line.data(), 1, line.size(), m_pFile);
    ::fflush(m_pFile);
}

void CResponseRecord::RecordMasked(DWORD aRequest, const CKwString& aText)
{
    CKwString masked = MaskPasswords(aText);
    Record(aRequest, masked.data(), masked.size());
}

CKwString CResponseRecord::MaskPasswords(const CKwString& aText)
{
    CKwString out;
    size_t pos = 0;
    // Parameters start the text, or follow "?" or "&".
    while (pos <= aText.size()) {
        size_t end = aText.find_first_of("?&", pos);
        CKwString part = aText.substr(pos, end == CKwString::npos ? CKwString::npos : end - pos);
        size_t eq = part.find('=');
        if (eq != CKwString::npos) {
            CKwString name = part.substr(0, eq);
            for (char& c : name)
                c = (char)std::tolower((unsigned char)c);
            if (name.find("pass") != CKwString::npos)
                part = part.substr(0, eq + 1) + "***";
        }
        out += part;
        if (end == CKwString::npos)
            break;
        out += aText[end];
        pos = end + 1;
    }
    return out;
}
