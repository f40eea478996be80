#include "Poll25PaperPDU.h"

#include <new>

#include "AppPduStream.h"

CPoll25PaperPDU::~CPoll25PaperPDU()
{
    if (!m_bTaken) {
        delete m_pPaper;
    }
}

int CPoll25PaperPDU::StreamFrom(CKwByteStream& aStream)
{
    if (!m_bTaken) {
        delete m_pPaper;
    }
    m_bTaken = false;
    m_pPaper = new (std::nothrow) CPollPaper();
    if (m_pPaper == NULL) {
        AppPduFailRead(aStream);
        return 1;
    }
    m_pPaper->StreamFrom(aStream);
    return 1;
}

CPollPaper* CPoll25PaperPDU::GetPaper()
{
    m_bTaken = m_pPaper != NULL;
    return m_pPaper;
}
