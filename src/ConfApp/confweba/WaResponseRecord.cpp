#include "WaResponseRecord.h"

#include <cstdio>

#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "ResponseRecord.h"
#include "WebAccessBase.h"

CWaResponseRecord::CWaResponseRecord()
{
    CKwString folder = CKwLog::Instance()->GetLogDir();
    ::CreateDirectoryA(folder.c_str(), nullptr);
    m_strPath = folder + "\\waresponse.rrr";
}

void CWaResponseRecord::Record(DWORD aRequest, const CKwString& aAddress, const CKwString& aAnswer)
{
    CKwString entry = CWebAccessBase::GetTimeStamp() + " requ:" + std::to_string(aRequest) + ", " +
                      CResponseRecord::MaskPasswords(aAddress) + "\n\tresp: " + aAnswer + "\n";
    if (entry.size() > 4095) {
        entry.resize(4094);
        entry += "\n";
    }
    CKwString text;
    for (char c : entry) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    std::string native = KwPlatformToNativePath(m_strPath.c_str());
    FILE* file = fopen(native.c_str(), "ab");
    if (file == nullptr) {
        KW_WARNING_TRACE("CWaResponseRecord::Record, cannot open " << m_strPath);
        return;
    }
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    if (size > 0 && static_cast<unsigned long>(size) + text.size() > CResponseRecord::Limit()) {
        fclose(file);
        std::rename(native.c_str(), (native + ".old").c_str());
        file = fopen(native.c_str(), "ab");
        if (file == nullptr)
            return;
    }
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}
